#include <dlfcn.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/system.h"
#include "platform/text.h"

namespace platform {

uint32_t ProcessId() { return getpid(); }
uint32_t ThreadId() { return gettid(); }

std::string ProcessPath() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error);
}

std::string ModulePath(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info)) return "";
  // The executable is known by the name that it was started with, which need not be a full path.
  return info.dli_fname[0] == '/' ? info.dli_fname : ProcessPath();
}

std::string ModuleVersion(const void*) { return ""; }

const char* OsName() { return "Linux"; }

std::string OsRelease() {
  utsname system{};
  uname(&system);
  return system.release;
}

OsVersion GetOsVersion() {
  OsVersion version;
  std::sscanf(OsRelease().c_str(), "%u.%u.%u", &version.major, &version.minor, &version.build);
  return version;
}

std::tm LocalTime(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  return local;
}

std::string ToAnsi(std::wstring_view text) { return ToUtf8(text); }

bool AttachParentConsole(bool) { return true; }

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO); }

}  // namespace platform
