// The stream parsers' trace log, which is separate from `g_qlog` and off unless configured.
#pragma once

#include <atomic>
#include <cstdint>

namespace logging {

/// Bits of a category mask; each category has a threshold of its own.
enum Category : uint32_t {
  kTimingCategory = 0x001,
  kTraceCategory = 0x002,
  kMemoryCategory = 0x004,
  kLockingCategory = 0x008,
  kErrorCategory = 0x010,
};

namespace detail {

/// Set once the configuration is known to ask for no output.
extern std::atomic<bool> g_parser_log_off;

void WriteParserLog(uint32_t categories, uint32_t level, const wchar_t* format, ...);

}  // namespace detail
}  // namespace logging

/// Logs a wide printf format (%s takes narrow text, %ls wide text). The arguments are not evaluated while the
/// log is off.
#define PARSER_LOG(categories, level, ...)                                                   \
  do {                                                                                       \
    if (!::logging::detail::g_parser_log_off.load(std::memory_order_relaxed)) [[unlikely]] { \
      ::logging::detail::WriteParserLog(categories, level, __VA_ARGS__);                     \
    }                                                                                        \
  } while (false)

#define PARSER_TRACE(...) PARSER_LOG(::logging::kTraceCategory, 1, __VA_ARGS__)
#define PARSER_ERROR(...) PARSER_LOG(::logging::kErrorCategory, 1, __VA_ARGS__)
