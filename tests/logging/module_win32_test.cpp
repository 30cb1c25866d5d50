// The log as a host process meets it: inside a DLL that is loaded, crashes with the host, or is unloaded.
#include <gtest/gtest.h>
#include <windows.h>

#include <regex>

#include "logging/log_file.h"
#include "logging/parser_log_file.h"
#include "platform/path.h"
#include "platform/system.h"
#include "platform/text.h"
#include "support/temp_folder.h"

namespace logging {
namespace {

// Gives each test a folder of its own with a copy of the DLL and, beside it, an ini file of the
// same stem that sends log and dump there. The host runs as a separate process, so its crash ends
// only that process, and what it logged is read back from the folder.
class LogInModule : public testing::Test {
 protected:
  LogInModule() {
    std::filesystem::copy_file(platform::ToWide(programs_ + "/logging_module.dll"), folder_.Native("module.dll"));
    folder_.Write("module.ini", "[Debug]\nLogLevel=3\nLogDir=" + folder_.Path("") +
                                    "\nLogFile=${FILE_NUMBER}.log\nDumpFile=dumps/x.dmp\n"
                                    "StartMessage=${MODULE_NAME_EX} ${MODULE_VERSION} on ${OS_NAME}${NEWLINE}\n");
  }

  /// Runs tests/logging/host/host.cpp and returns its exit code.
  DWORD RunHost(const std::string& action) const {
    // Both paths are quoted because they may hold spaces. CreateProcessW may write into the
    // command line it is given, so it gets the buffer of a string that is not const.
    std::wstring command =
        platform::ToWide('"' + programs_ + "/logging_host.exe\" \"" + folder_.Path("module.dll") + "\" " + action);
    STARTUPINFOW startup{.cb = sizeof startup};
    PROCESS_INFORMATION process{};
    EXPECT_TRUE(
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 120'000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
  }

  QLogFile OwnLog() const { return QLogFile({.module_path = folder_.Path("module.dll")}); }

  const std::string programs_ = platform::SplitPath(platform::ProcessPath()).folder;
  const test::TempFolder folder_;
};

TEST_F(LogInModule, ReportsAFaultAndAnAbort) {
  for (const auto& [action, name] :
       {std::pair{"fault", R"(ACCESS_VIOLATION\(0xc0000005\))"}, {"abort", R"(SIGABRT\(0xffffffe9\))"}}) {
    EXPECT_NE(RunHost(action), 0u);
    const std::string log = folder_.Read("0.log");
    EXPECT_TRUE(log.starts_with("module.dll 1.2.3.4 on Windows\n")) << log;
    // A dot does not match a line break in this syntax, so [^]* stands where frames or whole lines
    // may be skipped.
    const std::regex report(
        std::string("Crash report\nException code: ") + name +
        R"(\nTriggered by thread: \d+\nBacktrace:\n0 [^]* module\.dll: \w+ \w+ \+ 0x\w+ \S+[^]*logging_host\.exe: [^]*)"
        R"(Modules:\n +Name  Version\n1 [^]*module\.dll: 1\.2\.3\.4\n)");
    EXPECT_TRUE(std::regex_search(log, report)) << log;
    // The next round reads 0.log as well and must find only its own report there.
    std::filesystem::remove(folder_.Native("0.log"));
  }
}

TEST_F(LogInModule, UnloadsAtOnceAndTakesItsHooksAlong) { EXPECT_EQ(RunHost("unload"), 0u); }

TEST_F(LogInModule, GivesASecondProcessTheNextFile) {
  // Stays open while the host runs: it holds 0.log, so the host's greeting has to land in 1.log.
  const QLogFile first = OwnLog();
  EXPECT_EQ(RunHost("exit"), 0u);
  EXPECT_EQ(folder_.Read("0.log").find("hello"), std::string::npos);
  EXPECT_NE(folder_.Read("1.log").find("hello"), std::string::npos);
}

TEST_F(LogInModule, WritesADump) {
  OwnLog().WriteMinidump(nullptr);
  std::string signature(4, '\0');
  std::ifstream(folder_.Native("dumps/x.dmp"), std::ios::binary).read(signature.data(), signature.size());
  EXPECT_EQ(signature, "MDMP");
}

TEST(ParserLog, FallsBackOnTheRegistryAndFillsItIn) {
  // A key of our own stands in for the machine's hive, which other tests read at the same time.
  constexpr auto* kHive = L"Software\\Velunda parser log test";
  HKEY hive = nullptr;
  RegDeleteTreeW(HKEY_CURRENT_USER, kHive);
  ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, kHive, &hive), ERROR_SUCCESS);
  // From here HKEY_LOCAL_MACHINE means the test's own key throughout this process, until the call
  // with a null key below.
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, hive);

  const test::TempFolder folder;
  EXPECT_FALSE(Logging(folder.Path("m.ax")).IsActive());
  for (const wchar_t* name : {L"CUSTOM5", L"LogToFile"}) {
    EXPECT_EQ(RegGetValueW(hive, L"SOFTWARE\\Debug", name, RRF_RT_ANY, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  }
  const DWORD two = 2;
  const std::wstring file = folder.Native("x");
  for (const wchar_t* name : {L"ERROR", L"EnableInRelease"})
    RegSetKeyValueW(hive, L"SOFTWARE\\Debug", name, REG_DWORD, &two, sizeof two);
  // The size of a REG_SZ value counts bytes and includes the terminating null.
  RegSetKeyValueW(hive, L"SOFTWARE\\Debug", L"LogToFile", REG_SZ, file.c_str(), (file.size() + 1) * sizeof(wchar_t));
  const Logging log(folder.Path("m.ax"));
  EXPECT_TRUE(log.IsActive());
  // The mask names all ten categories, of which this test gave only ERROR, bit 4, a threshold of
  // 2.
  EXPECT_EQ(log.IsEnabled(0x3FF, 2), 4u);

  // The checks since the override are EXPECT, not ASSERT, so a failure still reaches this line and
  // later tests see the real hive again.
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  RegCloseKey(hive);
}

}  // namespace
}  // namespace logging
