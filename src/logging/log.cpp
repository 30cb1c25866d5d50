#include "logging/log.h"

logging::LogEntry g_qlog = logging::QLogDefaultEntry;

namespace logging {

std::array<std::atomic<void (*)()>, kVerbose + 1> detail::g_deaf_entry{};

int64_t QLogDefaultEntry(int32_t, uint32_t, const char*, const char*, const char*, uint32_t, const char*, ...) {
  return 0;
}

}  // namespace logging
