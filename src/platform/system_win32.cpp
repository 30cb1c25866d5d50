#include <windows.h>
// Needs <windows.h> first.
#include <io.h>
#include <lm.h>

#include <cstdio>
#include <span>
#include <vector>

#include "platform/system.h"
#include "platform/text.h"

namespace platform {
namespace {

std::wstring FileNameOf(HMODULE module) {
  std::wstring path(1024, L'\0');
  path.resize(GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

/// A file's version resource; empty when it has none.
class VersionResource {
 public:
  explicit VersionResource(const std::wstring& path) : data_(GetFileVersionInfoSizeW(path.c_str(), nullptr)) {
    if (!GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(data_.size()), data_.data())) data_.clear();
  }

  /// The size of a text comes in characters, that of anything else in bytes.
  template <typename T>
  std::span<const T> Query(const std::string& name) {
    void* value = nullptr;
    UINT size = 0;
    if (data_.empty() || !VerQueryValueW(data_.data(), ToWide(name).c_str(), &value, &size)) return {};
    return {static_cast<const T*>(value), std::is_same_v<T, wchar_t> ? size : size / sizeof(T)};
  }

 private:
  std::vector<uint8_t> data_;
};

std::string ReadOsRelease() {
  // The version calls answer with what the host's manifest expects; a system library's version is the real one.
  VersionResource resource(FileNameOf(GetModuleHandleW(L"kernel32.dll")));
  for (const VS_FIXEDFILEINFO& info : resource.Query<VS_FIXEDFILEINFO>("\\")) {
    return Format("%d.%d %d.%d", HIWORD(info.dwFileVersionMS), LOWORD(info.dwFileVersionMS),
                  HIWORD(info.dwFileVersionLS), LOWORD(info.dwFileVersionLS));
  }
  BYTE* buffer = nullptr;
  if (NetWkstaGetInfo(nullptr, 100, &buffer) != NERR_Success) return "";
  const WKSTA_INFO_100 workstation = *reinterpret_cast<WKSTA_INFO_100*>(buffer);
  NetApiBufferFree(buffer);
  return Format("%ld.%ld", workstation.wki100_ver_major, workstation.wki100_ver_minor);
}

}  // namespace

uint32_t ProcessId() { return GetCurrentProcessId(); }
uint32_t ThreadId() { return GetCurrentThreadId(); }

std::string ProcessPath() { return ToUtf8(FileNameOf(nullptr)); }

std::string ModulePath(const void* address) {
  constexpr DWORD kFlags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  HMODULE module = nullptr;
  if (!address || !GetModuleHandleExW(kFlags, static_cast<LPCWSTR>(address), &module)) return "";
  return ToUtf8(FileNameOf(module));
}

std::string ModuleVersion(const void* address) {
  struct Translation {
    WORD language;
    WORD code_page;
  };
  constexpr WORD kUsEnglish = 0x0409, kUnicode = 1200, kWestern = 1252;

  VersionResource resource(ToWide(ModulePath(address)));
  const auto listed = resource.Query<Translation>("\\VarFileInfo\\Translation");
  std::vector<Translation> translations(listed.begin(), listed.end());
  translations.insert(translations.end(), {{kUsEnglish, kUnicode}, {kUsEnglish, kWestern}});
  for (const auto [language, code_page] : translations) {
    const auto text = resource.Query<wchar_t>(Format("\\StringFileInfo\\%04x%04x\\FileVersion", language, code_page));
    if (!text.empty()) return ToUtf8({text.data(), wcsnlen(text.data(), text.size())});
  }
  return "";
}

const char* OsName() { return "Windows"; }

std::string OsRelease() {
  static const std::string release = ReadOsRelease();
  return release;
}

OsVersion GetOsVersion() {
  OSVERSIONINFOW info{.dwOSVersionInfoSize = sizeof info};
  GetVersionExW(&info);
  return {info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber, info.dwPlatformId, ToUtf8(info.szCSDVersion)};
}

std::tm LocalTime(std::time_t time) {
  std::tm local{};
  return localtime_s(&local, &time) == 0 ? local : std::tm{};
}

std::string ToAnsi(std::wstring_view text) {
  std::string ansi(text.size() * 4, '\0');
  ansi.resize(WideCharToMultiByte(CP_THREAD_ACP, 0, text.data(), static_cast<int>(text.size()), ansi.data(),
                                  static_cast<int>(ansi.size()), nullptr, nullptr));
  return ansi;
}

bool AttachParentConsole(bool colored) {
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return true;
  const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  const bool as_asked = !colored || (GetConsoleMode(console, &mode) &&
                                     SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING));
  std::freopen("CONOUT$", "w", stdout);
  return as_asked;
}

bool StdoutIsTerminal() { return _isatty(_fileno(stdout)); }

}  // namespace platform
