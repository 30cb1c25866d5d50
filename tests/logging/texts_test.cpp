/*
 * Pins down the exact texts that the logging code produces: the prefix and colors of a line, its
 * cut to a given buffer, times, durations and error codes. Lines are built by one helper that
 * fixes inputs such as the time and the source line, so a case states only what differs. One test
 * goes through the logging macro instead, whose arguments must stay unevaluated while logging is
 * off.
 */
#include <gtest/gtest.h>

#include "logging/error_codes.h"
#include "logging/line_format.h"
#include "logging/local_time.h"
#include "logging/log.h"
#include "logging/parser_log_file.h"
#include "logging/time_text.h"
#include "platform/system.h"
#include "platform/text.h"
#include "support/log_capture.h"

namespace logging {
namespace {

struct Call {
  uint32_t flags = 0;
  int32_t level = kWarning;
  const char* module = "PUSH";
  const char* function = "a\\b";
  bool color = false;
  size_t capacity = 200;
};

// Formats into a buffer of exactly the given capacity. The question marks make a missing
// terminator visible, and at() throws if the returned size, which leaves the terminator out, lies
// beyond the buffer.
VELUNDA_PRINTF(2, 3) std::string Line(const Call& call, const char* format, ...) {
  std::vector<char> buffer(call.capacity, '?');
  va_list arguments;
  va_start(arguments, format);
  const size_t size =
      QLogFormatLine(buffer.data(), buffer.size(), call.flags, call.level, 7, call.module, "src\\x\\y", call.function,
                     12, format, arguments, call.color, March(5, 6, 7, 8) + std::chrono::microseconds(90));
  va_end(arguments);
  EXPECT_EQ(buffer.at(size), '\0');
  return {buffer.data(), size};
}

TEST(LogLine, HasThePrefixThatItsFlagsSelect) {
  const std::string thread = platform::Format("%5u ", platform::ThreadId());
  // The flags do not simply add up: 0x080 prints the file and 0x100 the function, but 0x180 prints
  // nothing, and 0x280 adds the line number to the file. Levels out of range are clamped, -3 to
  // [-] and 9 to [V]. A null module drops its field, while an empty one still leaves the space.
  const std::pair<Call, std::string> kCases[] = {
      {{kDefaultPrefix}, "2031-03-05 06:07:08.000090 #7 " + thread + "[W] PUSH src/x/y:12 a/b() "},
      {{0x001}, "2031-03-05 "},
      {{0x002}, "06:07:08.000090 "},
      {{0x403}, "2031-MAR-05 06:07:08.000090 "},
      {{0x401}, ""},
      {{0x008}, std::to_string(platform::ProcessId()) + " "},
      {{.flags = 0x020, .level = -3}, "[-] "},
      {{.flags = 0x020, .level = 9}, "[V] "},
      {{.flags = 0x040, .module = nullptr}, ""},
      {{.flags = 0x040, .module = ""}, " "},
      {{0x080}, "src/x/y "},
      {{0x100}, "a\\b() "},
      {{0x180}, ""},
      {{0x280}, "src/x/y:12 "},
      {{0x300}, "a\\b():12 "},
      {{.flags = 0x380, .function = nullptr}, ""},
  };
  for (const auto& [call, prefix] : kCases) EXPECT_EQ(Line(call, "%zu of %lld", size_t{1}, 2LL), prefix + "1 of 2\n");
  EXPECT_EQ(Line({.flags = 0x021, .color = true}, "x"), "\033[1;36;40m2031-03-05 \033[0m[W] \033[1;33;40mx\033[0m\n");
}

TEST(LogLine, IsCutToEveryCapacityAndKeepsItsNewline) {
  for (const bool color : {false, true}) {
    const std::string whole = Line({.flags = kDefaultPrefix, .color = color}, "message");
    // Two bytes are the least, for newline and terminator. A capacity of 5 keeps three characters
    // of the line before them.
    for (size_t capacity = 2; capacity <= whole.size() + 1; ++capacity) {
      EXPECT_EQ(Line({.flags = kDefaultPrefix, .color = color, .capacity = capacity}, "message"),
                whole.substr(0, capacity - 2) + '\n');
    }
  }
}

TEST(LogCall, EvaluatesNothingWhileOffButReachesAHostsEntry) {
  QLOG(kError, 0, "", "the first call reads the configuration, and there is none");
  int evaluated = 0;
  QLOG(kError, 0, "", "%d", ++evaluated);
  EXPECT_EQ(evaluated, 0);

  const test::LogCapture capture;
  // A capture lets even a verbose call through, so the argument is evaluated for the first time
  // and prints 1.
  QLOG(kVerbose, 0, "", "%d", ++evaluated);
  EXPECT_EQ(capture.messages(), std::vector<std::string>{"1"});
  EXPECT_STREQ(detail::FileStem("../a.b/log_file.cpp").data(), "log_file");
}

TEST(TimeText, UsesTheLargestUnitThatIsNotZero) {
  // Times count 100 ns, so 15000 is 1.5 ms and rounds to 2ms. INT64_MIN has no positive
  // counterpart in 64 bits and cannot simply be negated.
  const std::pair<int64_t, const char*> kCases[] = {
      {0, "0ms"},
      {15000, "2ms"},
      {-5000000, "-500ms"},
      {-15000000, "-1.500s"},
      {610000000, "1m 01.000s"},
      {37230040000, "1h 02m 03.004s"},
      {864000000000, "1d 00h 00m 00.000s"},
      {INT64_MIN, "-10675199d 02h 48m 05.478s"},
  };
  for (const auto& [time, text] : kCases) EXPECT_EQ(TimeToString(time), std::to_string(time) + " (" + text + ")");
  EXPECT_EQ(TimeToString(INT64_MAX), "invalid time");
  EXPECT_EQ(TimeToString(INT64_MIN, kMillisecondScale), "-9223372036854775808 (-106751991167d 07h 12m 55.807s)");
  EXPECT_EQ(DurationText(3723004, 1000), "1h 2m 3.004 sec");
}

TEST(ErrorCodes, HaveANameAndADescriptionOrNeither) {
  EXPECT_STREQ(GetErrorCodeText(E_OK, true), "OK");
  EXPECT_STREQ(GetErrorCodeText(E_ERROR_BAD_ARG, false), "E_ERROR_BAD_ARG");
  EXPECT_STREQ(GetErrorCodeText(0x80500265, false), "cudaErrorUnknown");
  // An unknown code gives an empty text, not null; 0x80500266 comes just after a known code.
  for (const uint32_t unknown : {0x80000002, 0x80500266, 0xFFFFFFFF}) EXPECT_STREQ(GetErrorCodeText(unknown, true), "");
}

}  // namespace
}  // namespace logging
