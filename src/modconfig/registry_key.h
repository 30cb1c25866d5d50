// An open registry key, and VARIANTs as its values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dshow/automation.h"

namespace ModuleConfig {

class RegistryKey {
 public:
  struct Value {
    DWORD type;
    std::vector<uint8_t> data;
  };

  /// Opens the key with every right, creating it if need be. If that fails, `status` says why and all else fails.
  RegistryKey(HKEY root, const wchar_t* subkey);
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey();

  /// Whether the key is there and may be read.
  static bool Exists(HKEY root, const wchar_t* subkey);

  HRESULT status() const { return status_; }

  std::optional<Value> Read(const wchar_t* name) const;
  HRESULT Write(const wchar_t* name, DWORD type, std::span<const uint8_t> data);
  HRESULT DeleteValuesExcept(const wchar_t* kept);

  /// Reads a value as the type of `like`, whatever its registry type; nothing if it is missing or too large for
  /// that. For a type that has no registry form, gives `like`.
  std::optional<dshow::Variant> ReadVariant(const wchar_t* name, const VARIANT& like) const;
  /// Writes nothing for a null string or a type that has no registry form.
  HRESULT WriteVariant(const wchar_t* name, const VARIANT& value);

 private:
  HKEY key_ = nullptr;
  HRESULT status_;
};

}  // namespace ModuleConfig
