// Turns one log call into one line of text.
#pragma once

#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "platform/compiler.h"

namespace logging {

using TimePoint = std::chrono::system_clock::time_point;

/// The parts of a line's prefix.
enum PrefixFlags : uint32_t {
  kPrefixDate = 0x001,
  kPrefixTime = 0x002,
  kPrefixContext = 0x004,
  kPrefixProcess = 0x008,
  kPrefixThread = 0x010,
  kPrefixLevel = 0x020,
  kPrefixModule = 0x040,
  kPrefixFile = 0x080,
  kPrefixFunction = 0x100,
  kPrefixLine = 0x200,       ///< With the file, the function or both; these two go together only with the line.
  kPrefixMonthName = 0x400,  ///< Only with both date and time.
  kDefaultPrefix = 0x3F7,    ///< All but the process id and the month's name.
};

/// Writes the prefix, the message and a newline, cut to fit, and returns their length. Allocates nothing.
size_t QLogFormatLine(char* buffer, size_t capacity, uint32_t flags, int32_t level, uint32_t context,
                      const char* module, const char* file, const char* function, uint32_t line, const char* format,
                      va_list arguments, bool color, TimePoint now = std::chrono::system_clock::now())
    VELUNDA_PRINTF(10, 0);

/// "JAN" to "DEC".
const char* MonthName(const std::tm& date);

}  // namespace logging
