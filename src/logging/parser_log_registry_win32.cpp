// The parser log's settings in the registry. Missing values are created, so that an engineer finds them to edit.
#include <windows.h>

#include <memory>

#include "logging/parser_log_file.h"
#include "platform/text.h"

namespace logging {
namespace {

std::optional<DWORD> ReadNumber(HKEY key, const wchar_t* name) {
  DWORD value = 0, size = sizeof value;
  const LSTATUS status = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  return status == ERROR_SUCCESS && size == sizeof value ? std::optional(value) : std::nullopt;
}

std::string ReadTextOrCreate(HKEY key, const wchar_t* name) {
  wchar_t text[MAX_PATH];
  DWORD type = 0, size = sizeof text;
  const LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  if (status == ERROR_MORE_DATA) return "";  // Unusable, but not ours to erase.
  const size_t length = size / sizeof(wchar_t);
  if (status == ERROR_SUCCESS && type == REG_SZ && length > 0 && text[length - 1] == L'\0')
    return platform::ToUtf8(text);
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t));
  return "";
}

}  // namespace

void Logging::ReadRegistry() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Debug", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return;
  }
  const std::unique_ptr<HKEY__, decltype(&RegCloseKey)> closer(key, RegCloseKey);

  for (size_t i = 0; i < thresholds_.size(); ++i) {
    const std::wstring name = platform::ToWide(kCategoryNames[i]);
    const std::optional<DWORD> value = ReadNumber(key, name.c_str());
    thresholds_[i] = value.value_or(0);
    if (!value)
      RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&thresholds_[i]), sizeof(DWORD));
  }
  enable_in_release_ = ReadNumber(key, L"EnableInRelease").value_or(0) > 0;
  log_file_name_ = ReadTextOrCreate(key, L"LogToFile");
}

}  // namespace logging
