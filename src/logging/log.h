// The log call: every diagnostic line of the module leaves through the replaceable entry `g_qlog`.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <string_view>

#include "platform/compiler.h"

namespace logging {

enum Level : int32_t { kError = 1, kWarning, kInformation, kDebug, kVerbose };

/// The shape of the log entry. `context` numbers the calling instance (0 for none); `module`, `file` and
/// `function` may be null. The result has no meaning.
using LogEntry VELUNDA_PRINTF(7, 8) = int64_t (*)(int32_t level, uint32_t context, const char* module, const char* file,
                                                  const char* function, uint32_t line, const char* format, ...);

/// The module's own entry, which writes the log file.
int64_t QLogDefaultEntry(int32_t level, uint32_t context, const char* module, const char* file, const char* function,
                         uint32_t line, const char* format, ...) VELUNDA_PRINTF(7, 8);
int64_t QLogDefaultEntryV(int32_t level, uint32_t context, const char* module, const char* file, const char* function,
                          uint32_t line, const char* format, va_list arguments) VELUNDA_PRINTF(7, 0);

}  // namespace logging

/// Exported, so that a host can point it at a function of its own and receive every message of every level.
extern "C" logging::LogEntry g_qlog;

namespace logging {
namespace detail {

/// For each level, the entry that is known to drop it: our own while the level is switched off, else null.
extern std::array<std::atomic<void (*)()>, kVerbose + 1> g_deaf_entry;

/// A path's file name without its extension, cut out at compile time.
template <size_t kSize>
consteval std::array<char, kSize> FileStem(const char (&path)[kSize]) {
  std::string_view name(path);
  name.remove_prefix(name.find_last_of("/\\") + 1);
  name = name.substr(0, name.rfind('.'));
  std::array<char, kSize> stem{};
  std::copy(name.begin(), name.end(), stem.begin());
  return stem;
}

}  // namespace detail

/// Whether anyone may want a message of this level. One comparison covers both the configured level and a
/// host's entry.
inline bool IsEnabled(Level level) {
  return reinterpret_cast<void (*)()>(g_qlog) != detail::g_deaf_entry[level].load(std::memory_order_relaxed);
}

}  // namespace logging

/// Logs a printf format and its arguments under the given source and function names. The arguments are not
/// evaluated while the level is switched off.
#define QLOG_AT(level, context, module, file, function, ...)                 \
  do {                                                                       \
    if (::logging::IsEnabled(level) && g_qlog) [[unlikely]] {                \
      g_qlog(level, context, module, file, function, __LINE__, __VA_ARGS__); \
    }                                                                        \
  } while (false)

/// The same, under the names of the calling file and function:
///   QLOG(logging::kWarning, instance, "PUSH", "lost %u packets", count);
#define QLOG(level, context, module, ...) \
  QLOG_AT(level, context, module, ::logging::detail::FileStem(__FILE__).data(), __func__, __VA_ARGS__)
