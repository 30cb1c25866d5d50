/*
 * Checks how a parser log is set up by the ini file beside the module, which messages it admits
 * and how it names its files. The ini file is written first, since each Logging is constructed
 * from what it then holds. A category threshold, a switch and a file name together make a log
 * active, and in the first test a clock passed in decides time stamps and file dates.
 */
#include "logging/parser_log.h"

#include <gtest/gtest.h>

#include "logging/local_time.h"
#include "logging/log_sample.h"
#include "logging/parser_log_file.h"
#include "platform/system.h"
#include "platform/text.h"
#include "support/temp_folder.h"

namespace logging {
namespace {

TEST(ParserLog, WritesWhatItsThresholdsAdmitToADailyFile) {
  const test::TempFolder folder;
  folder.Write("v1.0/keep", "");
  folder.Write("m.ini", "[Debug]\nTRACE=1\nERROR=6\nEnableInRelease=1\nLogToFile=" + folder.Path("v1.0/spl.log"));
  TimePoint now = March(5, 6, 7, 8);
  // Holds the clock by reference, so that assigning now below moves the log to the next day.
  Logging log(folder.Path("m.ax"), [&] { return now; });
  const Logging second(folder.Path("m.ax"), [&] { return now; });

  log.Log(kTraceCategory, 1, L"%ls %s", L"wide", "narrow");
  log.Log(kTraceCategory, 6, L"too detailed");
  log.Log(kMemoryCategory, 1, "switched off");
  now = March(6, 0);
  // TRACE admits only level 1, but one category of the mask that admits the message, here ERROR at
  // 6, is enough.
  log.Log(kTraceCategory | kErrorCategory, 6, "next day");

  const std::string thread = platform::Format(".000  0x%X ", platform::ThreadId());
  // The suffix is year, month and day without padding: 2031, 3, 5 gives 203135.
  EXPECT_EQ(folder.Read("v1.0/spl_logging_test.log_203135"),
            "5 6:7:8" + thread + "Log of m.ax at time 2031/3/5 6:7:8\n\t\t\n5 6:7:8" + thread + "wide narrow\n");
  EXPECT_EQ(folder.Read("v1.0/spl_logging_test.log_203136"), "6 0:0:0" + thread + "next day\n");
  EXPECT_TRUE(folder.List("v1.0").contains("spl_logging_test.log0_203135"));
}

TEST(ParserLog, NeedsAThresholdTheSwitchAndAFileName) {
  const test::TempFolder folder;
  const std::string file = "LogToFile=" + folder.Path("x");
  for (const std::string& keys :
       {"TRACE=1\n" + file, "EnableInRelease=1\n" + file, std::string("TRACE=1\nEnableInRelease=1")}) {
    folder.Write("m.ini", "[Debug]\n" + keys);
    EXPECT_FALSE(Logging(folder.Path("m.ax")).IsActive()) << keys;
  }
}

TEST(ParserLog, ReadsEachSettingOfTheSample) {
  const test::TempFolder folder;
  const std::string sample = LogSample();
  folder.Write("m.ini", Uncommented(sample, {}, true));
  EXPECT_FALSE(Logging(folder.Path("m.ax")).IsActive());

  // In the order of their bits in a category mask.
  const char* const kNames[] = {"TIMING",  "TRACE",   "MEMORY",  "LOCKING", "ERROR",
                                "CUSTOM1", "CUSTOM2", "CUSTOM3", "CUSTOM4", "CUSTOM5"};
  for (size_t i = 0; i < std::size(kNames); ++i) {
    folder.Write(
        "m.ini",
        Uncommented(sample, {{kNames[i], "2"}, {"EnableInRelease", "1"}, {"LogToFile", folder.Path("spl.log")}}));
    const Logging log(folder.Path("m.ax"));
    EXPECT_TRUE(log.IsActive()) << kNames[i];
    // The result is the bit's index, so TIMING answers 0 and is enabled all the same; hence the
    // comparison with i instead of a truth check.
    EXPECT_EQ(log.IsEnabled(1u << i, 2), i) << kNames[i];
    EXPECT_FALSE(log.IsEnabled(1u << i, 3)) << kNames[i];
  }
}
}  // namespace
}  // namespace logging
