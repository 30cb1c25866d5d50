// What the logs ask of the operating system: identities, versions, local time and the console.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace platform {

uint32_t ProcessId();
uint32_t ThreadId();

/// The path of the host's executable.
std::string ProcessPath();

/// The path of the executable or library that holds `address`; empty when none does.
std::string ModulePath(const void* address);

/// That module's FileVersion text; empty when it has none.
std::string ModuleVersion(const void* address);

const char* OsName();
std::string OsRelease();

struct OsVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  uint32_t platform_id = 0;
  std::string service_pack;
};

OsVersion GetOsVersion();

std::tm LocalTime(std::time_t time);

/// Text in the calling thread's ANSI code page; UTF-8 where there are no code pages.
std::string ToAnsi(std::wstring_view text);

/// Sends standard output to the console that the host was started from, if it has lost it. Returns false when
/// `colored` was asked for and that console cannot show colours.
bool AttachParentConsole(bool colored);

bool StdoutIsTerminal();

}  // namespace platform
