/*
 * Tests QLogFile on real files in a temporary folder, with a clock that the tests move and without
 * a background thread. A test writes an ini file, opens a log, writes lines and compares what
 * reached the disk. Changes to the ini file take effect in a worker pass, which the tests run
 * themselves after moving the clock forward.
 */
#include "logging/log_file.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "logging/local_time.h"
#include "logging/log.h"
#include "logging/log_sample.h"
#include "platform/path.h"
#include "platform/system.h"
#include "support/bytes.h"
#include "support/temp_folder.h"
#include "support/tools.h"

namespace logging {
namespace {

using namespace std::chrono_literals;
using Names = std::set<std::string>;

// The space, parentheses and brackets put characters that are special in patterns into every path
// below. File names are appended directly, so the slash at the end is needed.
const std::string kLogs = "a (x86)[1]/";

class LogFile : public testing::Test {
 protected:
  void Configure(const std::string& keys) {
    folder_.Write("module.ini", "[Debug]\nLogDir=" + folder_.Path(kLogs) + "\n" + keys);
  }

  // The clock captures the fixture, so a log must not outlive it. With no worker started,
  // WorkingThread runs only when a test calls it.
  std::unique_ptr<QLogFile> Open() {
    return std::make_unique<QLogFile>(
        QLogFile::Environment{.module_path = folder_.Path("module.ax"),
                              .clock = [this] { return now_ + std::chrono::seconds(worker_seconds_); },
                              .start_worker = false});
  }

  // The fixed arguments appear in a line as "TAG file:2 Function()", which the layout pattern and
  // Messages rely on.
  VELUNDA_PRINTF(3, 4) static void Log(QLogFile& log, int32_t level, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    log.Write(kDefaultPrefix, level, 1, "TAG", "file", "Function", 2, format, arguments);
    va_end(arguments);
  }

  // The clock has to move first: a pass at an unchanged time does not pick up a new configuration.
  void WakeWorker(QLogFile& log) {
    worker_seconds_ += 10;
    log.WorkingThread();
  }

  /// A log file's text without the prefixes.
  std::string Messages(const std::string& name) const {
    // A dot does not match a line break, so each line loses just its own prefix. Start messages
    // and repeat notes have none and stay whole.
    return std::regex_replace(folder_.Read(kLogs + name), std::regex(R"(2031-.*Function\(\) )"), "");
  }

  test::TempFolder folder_;
  TimePoint now_ = March(5, 12);
  // Atomic because logging threads read the clock while the test thread advances it.
  std::atomic<int> worker_seconds_ = 0;
};

TEST_F(LogFile, KeepsLinesWholeFromEightThreadsAndAcrossReloads) {
  Configure("LogLevel=3\nLogFile=x.log\n");
  const auto log = Open();
  std::vector<std::jthread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 200; ++i) Log(*log, i % 2 ? kInformation : kDebug, "thread %d line %d", t, i);
    });
  }
  // Twenty passes move the clock from 12:00:00 to 12:03:20, hence the open minutes and seconds in
  // the pattern.
  for (int i = 0; i < 20; ++i) WakeWorker(*log);
  // Destroying the threads joins them, so all lines are written before the file is read.
  threads.clear();

  const std::regex layout(
      R"(2031-03-05 12:\d\d:\d\d\.000000 #1 [ \d]{5,} \[I\] TAG file:2 Function\(\) thread \d line \d+)");
  const auto lines = test::Split(folder_.Read(kLogs + "x.log"), '\n');
  // Level 3 drops the debug lines, which are the even ones: 8 threads with 100 odd lines each
  // leave 800.
  EXPECT_EQ(Names(lines.begin(), lines.end()).size(), 800u);
  for (const std::string& line : lines) ASSERT_TRUE(std::regex_match(line, layout)) << line;
}

TEST_F(LogFile, StartsEachDaysFileWithItsMessage) {
  Configure(
      "LogLevel=1\nRotation=1\nLogFile=${MODULE_NAME}_${DATE_MON}.log\nStartMessage=\"${PID}${}${NONE}${NEWLINE}\"\n");
  const auto log = Open();
  now_ = March(5, 23, 59, 59);
  Log(*log, kError, "before");
  // One second after 23:59:59 is midnight of 6 March, so the next line belongs in a new file.
  now_ += 1s;
  Log(*log, kError, "after");
  // The unknown "${}" stays as it is, while "${NONE}" expands to nothing.
  const std::string start = std::to_string(platform::ProcessId()) + "${}\n";
  EXPECT_EQ(Messages("module_2031-MAR-05.log"), start + "before\n");
  EXPECT_EQ(Messages("module_2031-MAR-06.log"), start + "after\n");
}

TEST_F(LogFile, LeavesAFileThatIsInUseToItsWriter) {
  Configure("LogLevel=1\nLogFile=${FILE_NUMBER}.log\n");
  // Both logs must be open at once, so that the second finds 0.log taken and moves on to 1.log.
  const auto first = Open(), second = Open();
  Log(*first, kError, "first");
  Log(*second, kError, "second");
  EXPECT_EQ(Messages("0.log") + Messages("1.log"), "first\nsecond\n");
}

TEST_F(LogFile, FoldsRepeatsAndCanBeEmptied) {
  Configure("LogLevel=1\nLogFile=x.log\nSkipRepeated=1\nAbbreviatedMonth=1\n");
  const auto log = Open();
  for (const char* text : {"a", "a", "a", "b"}) {
    // Repeats are folded although their times differ. The note about them appears ahead of the "b"
    // that ends the run.
    now_ += 1us;
    Log(*log, kError, "%s", text);
  }
  EXPECT_EQ(Messages("x.log"), "a\n    Last message repeated 2 times\nb\n");
  log->TruncateFile();
  Log(*log, kError, "c");
  EXPECT_EQ(Messages("x.log"), "c\n");
}

TEST_F(LogFile, FollowsItsConfigurationAsItAppearsChangesAndGoes) {
  const auto log = Open();
  Log(*log, kError, "unconfigured");
  Configure("LogLevel=1\nLogFile=x.log\n");
  // No time has passed since the log was opened, so this pass leaves the new file unread and the
  // next line is lost.
  log->WorkingThread();
  Log(*log, kError, "too early");
  WakeWorker(*log);
  Log(*log, kError, "one");

  Configure("LogLevel=2\nLogFile=y.log\n");
  now_ -= 1h;  // The clock is set back.
  // The clock is now almost an hour behind the previous pass, and the change must be noticed all
  // the same.
  WakeWorker(*log);
  Log(*log, kWarning, "two");

  std::filesystem::remove(folder_.Native("module.ini"));
  WakeWorker(*log);
  EXPECT_FALSE(log->IsEnabled(kError));
  EXPECT_EQ(Messages("x.log") + Messages("y.log"), "one\ntwo\n");
}

TEST_F(LogFile, SurvivesBadConfigurationsAndRecoversFromAnUnwritableFolder) {
  const test::Bytes noise = test::RandomBytes(5000);
  for (const std::string& text :
       {std::string(), std::string("[Debug\nLogLevel"), std::string(noise.begin(), noise.end())}) {
    folder_.Write("module.ini", text);
    EXPECT_FALSE(Open()->IsEnabled(kError));
  }

  // A plain file with the folder's name keeps the folder from being created, so the first line
  // cannot be written.
  folder_.Write(kLogs + "blocked", "a file where the folder should be");
  Configure("LogLevel=1\nLogFile=blocked/x.log\n");
  const auto log = Open();
  Log(*log, kError, "lost");
  std::filesystem::remove(folder_.Native(kLogs + "blocked"));
  // This pass, after the obstacle is gone, lets the log try its file again.
  WakeWorker(*log);
  Log(*log, kError, "kept");
  EXPECT_EQ(Messages("blocked/x.log"), "kept\n");
}

TEST_F(LogFile, UsesTheSharedFileOnlyWhenListedAndWithoutAnOwnOne) {
  // Names in the list must match exactly: neither " module" with its space nor "Module" with its
  // capital counts as "module".
  for (const auto& [modules, level] : {std::pair{"", 0}, {"Modules=a,module", 2}, {"Modules=a, module,Module", 0}}) {
    folder_.Write("logfile.ini", "[debug]\nloglevel=2\nLogDir=" + folder_.Path(kLogs) + "\nLogFile=x\n" + modules);
    EXPECT_EQ(Open()->Config().level, level) << modules;
  }
  // The module's own file wins over the shared one still beside it. A list without the module does
  // not switch it off, and the level in the other section is not used.
  Configure("LogLevel=5\nLogFile=x\nModules=other\nTRACE=1\nMessageSizeLimitKB=5000\n[Other]\nLogLevel=1\n");
  const LogConfig config = Open()->Config();
  EXPECT_EQ(config.level, 4);
  EXPECT_EQ(config.lasting.message_limit_kib, 1024);
}

TEST_F(LogFile, ComposesItsPathFromTheKeys) {
  const std::pair<std::string, std::string> kCases[] = {
      {"LogToFileWinows=C:/logs/app.log", "C:/logs/app.log"},
      {"LogToFileWinows=\"C:\\logs\\app.log\"", "C:/logs/app.log"},
      {"LogDirWindows=/own\nLogDir=/generic\nLogFile=x.log", "/own/x.log"},
      {"LogDir=logs\nLogFile=x.log", platform::CurrentFolder() + "/logs/x.log"},
  };
  for (const auto& [keys, path] : kCases) {
    folder_.Write("module.ini", "[Debug]\nDumpFile=x.dmp\n" + keys);
    const LogConfig config = Open()->Config();
    EXPECT_EQ(config.path_template, path);
    // A bare dump name lands in the log's folder: C:/logs/app.log gives C:/logs/x.dmp.
    EXPECT_EQ(platform::NormalizeSlashes(config.dump_path_template),
              platform::NormalizeSlashes(platform::SplitPath(path).folder + "/x.dmp"));
  }
}

TEST_F(LogFile, RemovesOnlyItsOwnExpiredFiles) {
  // Ages count back from noon on 5 March, so 25h lies just beyond a one-day limit and 23h just
  // within it.
  const auto age = [&](const std::string& name, std::chrono::hours hours) {
    folder_.Write(name, "old");
    std::filesystem::last_write_time(folder_.Native(name), std::chrono::file_clock::from_sys(now_ - hours));
  };
  age(kLogs + "2031-03-04/7.log", 25h);
  age(kLogs + "2031-03-04/8.log", 23h);
  // Old enough to go, but its name does not fit the LogFile pattern.
  age(kLogs + "2031-03-04/9_log", 25h);
  age(kLogs + "2031-03-05/0.log", 25h);  // About to be opened.
  age("elsewhere/1.log", 25h);
  std::error_code no_links_here;
  // The link leads out of the log folder, and the expired file behind it must survive. Where links
  // cannot be created, the error is ignored and the test goes on.
  std::filesystem::create_directory_symlink(folder_.Native("elsewhere"), folder_.Native(kLogs + "2031-03-01"),
                                            no_links_here);

  // The first three values must remove nothing, which the count at the start of the following
  // round confirms. Only the last one, 1, deletes a file. The four passes add 40 seconds in all,
  // too little to expire the 23h file.
  for (const char* days : {"-1", "0", "2147483647", "1"}) {
    EXPECT_EQ(folder_.List(kLogs + "2031-03-04").size(), 3u);
    Configure(std::string("LogLevel=1\nLogFile=${DATE}/${FILE_NUMBER}.log\nRemoveExpiredFiles=1\nExpirationTimeout=") +
              days);
    WakeWorker(*Open());
  }
  EXPECT_EQ(folder_.List(kLogs + "2031-03-04"), (Names{"8.log", "9_log"}));
  EXPECT_EQ(folder_.List(kLogs + "2031-03-05"), Names{"0.log"});
  EXPECT_EQ(folder_.List("elsewhere"), Names{"1.log"});
}

TEST_F(LogFile, ReadsEachSettingOfTheSampleAtItsDefault) {
  const std::string sample = LogSample();
  folder_.Write("logfile.ini", sample);
  EXPECT_EQ(Open()->Config(), LogConfig{});
  folder_.Write("logfile.ini", Uncommented(sample, {{"Modules", "vpushflt,module"}}));
  EXPECT_TRUE(Open()->Config().lasting.module_listed);
  std::filesystem::remove(folder_.Native("logfile.ini"));

  folder_.Write("module.ini", "[Debug]\n");
  const LogConfig defaults = Open()->Config();
  folder_.Write("module.ini", Uncommented(sample, {}, true));
  // With every setting uncommented at its sample value, the result must equal that of an empty
  // section, so the sample states the true defaults.
  EXPECT_EQ(Open()->Config(), defaults);

  // The parser log's settings are read by that log alone, and "Modules" only in the shared file.
  const std::set<std::string, std::less<>> kNotHere = {"Modules", "EnableInRelease", "LogToFile"};
  for (const auto& [key, value] : SampleSettings(sample)) {
    if (kNotHere.contains(key)) continue;
    folder_.Write("module.ini", Uncommented(sample, {{key, OtherValue(value)}}));
    // Changing one setting at a time shows that the log really reads each of them.
    EXPECT_NE(Open()->Config(), defaults) << key;
  }
}
}  // namespace
}  // namespace logging
