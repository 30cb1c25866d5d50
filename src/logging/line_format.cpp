#include "logging/line_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "logging/log.h"
#include "platform/system.h"

namespace logging {
namespace {

constexpr char kLevelLetters[] = "-EWIDV";
constexpr const char* kPlain = "\033[0m";
constexpr const char* kTimeColor = "\033[1;36;40m";
constexpr const char* kLevelColors[] = {kPlain,          "\033[1;31;40m", "\033[1;33;40m",
                                        "\033[1;35;40m", "\033[1;32;40m", "\033[1;37;40m"};

/// Appends to a buffer of at least two bytes, which always stays terminated.
class LineBuilder {
 public:
  LineBuilder(char* buffer, size_t capacity) : begin_(buffer), end_(buffer), last_(buffer + capacity - 1) {}

  void PrintV(const char* format, va_list arguments) VELUNDA_PRINTF(2, 0) {
    const ptrdiff_t room = last_ - end_;
    const ptrdiff_t size = std::max(std::vsnprintf(end_, room + 1, format, arguments), 0);
    cut_ |= size > room;
    end_ += std::min(size, room);
  }

  void Print(const char* format, ...) VELUNDA_PRINTF(2, 3) {
    va_list arguments;
    va_start(arguments, format);
    PrintV(format, arguments);
    va_end(arguments);
  }

  char* end() const { return end_; }

  /// A line that was cut still ends in a newline.
  size_t Finish() {
    if (cut_) end_[-1] = '\n';
    *end_ = '\0';
    return end_ - begin_;
  }

 private:
  char* const begin_;
  char* end_;
  char* const last_;
  bool cut_ = false;
};

void PrintTimeStamp(LineBuilder& out, uint32_t flags, TimePoint now) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(now);
  const std::tm local = platform::LocalTime(std::chrono::system_clock::to_time_t(seconds));
  if (flags & kPrefixMonthName) {
    if (!(flags & kPrefixDate) || !(flags & kPrefixTime)) return;
    out.Print("%04d-%s-%02d ", local.tm_year + 1900, MonthName(local), local.tm_mday);
  } else if (flags & kPrefixDate) {
    out.Print("%04d-%02d-%02d ", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  }
  if (flags & kPrefixTime) {
    const auto microseconds = static_cast<unsigned>((now - seconds) / std::chrono::microseconds(1));
    out.Print("%02d:%02d:%02d.%06u ", local.tm_hour, local.tm_min, local.tm_sec, microseconds);
  }
}

void PrintLocation(LineBuilder& out, uint32_t flags, const char* file, const char* function, int line) {
  if (((flags & kPrefixFile) && !file) || ((flags & kPrefixFunction) && !function)) return;
  char* const start = out.end();
  switch (flags & (kPrefixFile | kPrefixFunction | kPrefixLine)) {
    case kPrefixFile:
      out.Print("%s ", file);
      break;
    case kPrefixFunction:
      out.Print("%s() ", function);
      break;
    case kPrefixFile | kPrefixLine:
      out.Print("%s:%d ", file, line);
      break;
    case kPrefixFunction | kPrefixLine:
      out.Print("%s():%d ", function, line);
      break;
    case kPrefixFile | kPrefixFunction | kPrefixLine:
      out.Print("%s:%d %s() ", file, line, function);
      break;
  }
  if (flags & kPrefixFile) std::replace(start, out.end(), '\\', '/');
}

}  // namespace

const char* MonthName(const std::tm& date) {
  static constexpr const char* kNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                           "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  return kNames[date.tm_mon];
}

size_t QLogFormatLine(char* buffer, size_t capacity, uint32_t flags, int32_t level, uint32_t context,
                      const char* module, const char* file, const char* function, uint32_t line, const char* format,
                      va_list arguments, bool color, TimePoint now) {
  if (capacity < 2) {
    std::fill_n(buffer, capacity, '\0');
    return 0;
  }
  level = std::clamp<int32_t>(level, 0, kVerbose);
  LineBuilder out(buffer, capacity);
  if (flags & (kPrefixDate | kPrefixTime)) {
    if (color) out.Print("%s", kTimeColor);
    PrintTimeStamp(out, flags, now);
    if (color) out.Print("%s", kPlain);
  }
  if (flags & kPrefixContext) out.Print("#%u ", context);
  if (flags & kPrefixProcess) out.Print("%u ", platform::ProcessId());
  if (flags & kPrefixThread) out.Print("%5u ", platform::ThreadId());
  if (flags & kPrefixLevel) out.Print("[%c] ", kLevelLetters[level]);
  if ((flags & kPrefixModule) && module) out.Print("%s ", module);
  PrintLocation(out, flags, file, function, static_cast<int>(line));
  if (color) out.Print("%s", kLevelColors[level]);
  out.PrintV(format, arguments);
  out.Print("%s\n", color ? kPlain : "");
  return out.Finish();
}

}  // namespace logging
