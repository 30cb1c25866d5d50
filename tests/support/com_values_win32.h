// VARIANTs and registry keys for the tests of the configuration.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dshow/automation.h"
#include "filter/vpushflt.h"

namespace test {

inline dshow::Variant Number(VARTYPE type, int64_t bits) {
  dshow::Variant value;
  value.vt = type;
  value.llVal = bits;
  return value;
}

/// The value as the platform would print it, or "null" for a null string.
inline std::wstring TextOf(const VARIANT& value) {
  if (value.vt == VT_BSTR && !value.bstrVal) return L"null";
  dshow::Variant text;
  EXPECT_EQ(text.ConvertFrom(value, VT_BSTR), S_OK);
  return std::wstring(dshow::Bstr::View(text.bstrVal));
}

inline std::wstring Get(IModuleConfig& config, const GUID& id) {
  dshow::Variant value;
  EXPECT_EQ(config.GetValue(&id, &value), S_OK);
  return TextOf(value);
}

inline HRESULT Set(IModuleConfig& config, const GUID& id, const VARIANT& value) { return config.SetValue(&id, &value); }

/// A value set on a parameter, the answer, and the parameter's text afterwards.
struct SetCase {
  GUID id;
  dshow::Variant value;
  HRESULT result;
  std::wstring then;
};

/// A key under HKEY_CURRENT_USER that is absent when a test begins and after it ends.
class ScratchKey {
 public:
  explicit ScratchKey(std::wstring path) : path_(std::move(path)) { RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str()); }
  ScratchKey(const ScratchKey&) = delete;
  ~ScratchKey() { RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str()); }

  const wchar_t* path() const { return path_.c_str(); }

  void Write(const wchar_t* name, DWORD type, std::string_view data) const {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, path(), name, type, data.data(), data.size()), ERROR_SUCCESS);
  }

  /// A value's type and bytes; REG_NONE if it is missing.
  std::pair<DWORD, std::string> Read(const wchar_t* name) const {
    DWORD type = REG_NONE;
    char data[4096];
    DWORD size = sizeof data;
    if (RegGetValueW(HKEY_CURRENT_USER, path(), name, RRF_RT_ANY, &type, data, &size) != ERROR_SUCCESS) return {};
    return {type, std::string(data, size)};
  }

  /// The number of values; -1 if the key is missing.
  int Count() const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path(), 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
    DWORD count = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    return static_cast<int>(count);
  }

 private:
  std::wstring path_;
};

/// Gives this process an empty HKEY_CURRENT_USER, since other test programs use the settings key at the same time.
class PrivateUserKey {
 public:
  PrivateUserKey() {
    HKEY key = nullptr;
    RegCreateKeyW(HKEY_CURRENT_USER, key_.path(), &key);
    EXPECT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, key), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  ~PrivateUserKey() { RegOverridePredefKey(HKEY_CURRENT_USER, nullptr); }

 private:
  const ScratchKey key_{L"Software\\VelundaTest" + std::to_wstring(GetCurrentProcessId())};
};

/// The bytes of numbers and GUIDs, one after the other.
template <class... Values>
std::string Raw(const Values&... values) {
  return (std::string(reinterpret_cast<const char*>(&values), sizeof values) + ...);
}

}  // namespace test
