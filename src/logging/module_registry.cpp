#include "logging/module_registry.h"

#include <mutex>
#include <string>
#include <vector>

namespace logging {
namespace {

constexpr size_t kMaxNameSize = 1023;

struct Entry {
  uint32_t number;
  const void* owner;
  std::string name;
};

std::mutex g_mutex;
std::vector<Entry> g_entries;
uint32_t g_last_number = 0;

}  // namespace

uint32_t QLogRegisterModule(const void* owner, std::string_view name) {
  std::scoped_lock lock(g_mutex);
  g_entries.push_back({++g_last_number, owner, std::string(name.substr(0, kMaxNameSize))});
  return g_last_number;
}

void QLogUnregisterModule(uint32_t number) {
  std::scoped_lock lock(g_mutex);
  std::erase_if(g_entries, [number](const Entry& entry) { return entry.number == number; });
}

}  // namespace logging
