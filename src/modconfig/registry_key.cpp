#include "modconfig/registry_key.h"

#include <algorithm>
#include <string>

#include "modconfig/variant_data.h"

namespace ModuleConfig {
namespace {

constexpr VARTYPE kStringArray = VT_ARRAY | VT_BSTR;
constexpr size_t kMaxStringBytes = MAX_PATH * sizeof(wchar_t);
constexpr DWORD kMaxValueName = 16'383;

/// The registry type of a VARIANT type; REG_NONE if it has no registry form.
DWORD RegistryTypeOf(VARTYPE type) {
  if (type == VT_BSTR) return REG_SZ;
  if (type == kStringArray) return REG_MULTI_SZ;
  if (type == VT_R4 || type == VT_R8 || ElementSize(type) != 0) return REG_BINARY;
  if (type == VT_I8 || type == VT_UI8) return REG_QWORD;
  const size_t size = ScalarSize(type);
  return size != 0 && size <= sizeof(DWORD) ? REG_DWORD : REG_NONE;
}

std::span<BSTR> StringsOf(const VARIANT& array) {
  return {array.parray ? static_cast<BSTR*>(array.parray->pvData) : nullptr, ElementCount(array)};
}

std::wstring JoinStrings(const VARIANT& array) {
  std::wstring joined;
  for (const BSTR text : StringsOf(array)) joined.append(dshow::Bstr::View(text)).push_back(L'\0');
  return joined;
}

/// Removes a string and its terminator, which may be missing, from the front of `text`.
std::wstring_view TakeString(std::wstring_view& text) {
  const std::wstring_view first = text.substr(0, text.find(L'\0'));
  text.remove_prefix(std::min(text.size(), first.size() + 1));
  return first;
}

dshow::Variant SplitStrings(std::wstring_view joined) {
  std::vector<std::wstring_view> strings;
  for (auto text = TakeString(joined); !text.empty(); text = TakeString(joined)) strings.push_back(text);
  dshow::Variant array = MakeArray(kStringArray, strings.size());
  std::ranges::transform(strings, StringsOf(array).begin(), [](auto text) { return dshow::Bstr(text).Detach(); });
  return array;
}

}  // namespace

RegistryKey::RegistryKey(HKEY root, const wchar_t* subkey) {
  const LSTATUS opened =
      RegCreateKeyExW(root, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
  status_ = HRESULT_FROM_WIN32(opened);
  if (FAILED(status_)) key_ = nullptr;
}

RegistryKey::~RegistryKey() {
  if (key_) RegCloseKey(key_);
}

bool RegistryKey::Exists(HKEY root, const wchar_t* subkey) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::optional<RegistryKey::Value> RegistryKey::Read(const wchar_t* name) const {
  Value value{};
  DWORD size = sizeof(uint64_t);
  LSTATUS read = ERROR_MORE_DATA;
  // More than twice only if another writer makes the value grow meanwhile.
  while (read == ERROR_MORE_DATA) {
    value.data.resize(size);
    read = RegQueryValueExW(key_, name, nullptr, &value.type, value.data.data(), &size);
  }
  if (read != ERROR_SUCCESS) return std::nullopt;
  value.data.resize(size);
  return value;
}

HRESULT RegistryKey::Write(const wchar_t* name, DWORD type, std::span<const uint8_t> data) {
  if (FAILED(status_)) return status_;
  const LSTATUS written = RegSetValueExW(key_, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
  return HRESULT_FROM_WIN32(written);
}

HRESULT RegistryKey::DeleteValuesExcept(const wchar_t* kept) {
  std::wstring name(kMaxValueName + 1, L'\0');
  LSTATUS status = ERROR_SUCCESS;
  // Deleting a value moves its successors up.
  for (DWORD index = 0; status == ERROR_SUCCESS;) {
    auto length = static_cast<DWORD>(name.size());
    status = RegEnumValueW(key_, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) break;
    if (lstrcmpiW(name.c_str(), kept) == 0) {
      ++index;
    } else {
      status = RegDeleteValueW(key_, name.c_str());
    }
  }
  return status == ERROR_NO_MORE_ITEMS ? S_OK : HRESULT_FROM_WIN32(status);
}

std::optional<dshow::Variant> RegistryKey::ReadVariant(const wchar_t* name, const VARIANT& like) const {
  const DWORD expected = RegistryTypeOf(like.vt);
  if (expected == REG_NONE) return dshow::Variant(like);
  const std::optional<Value> value = Read(name);
  if (!value) return std::nullopt;

  std::wstring_view text = value->type == expected ? CharactersOf(value->data) : L"";
  if (expected == REG_MULTI_SZ) return SplitStrings(text);
  if (expected == REG_SZ) {
    if (value->data.size() > kMaxStringBytes) return std::nullopt;
    return dshow::Variant(TakeString(text));
  }
  const size_t size = ScalarSize(like.vt);
  if (size != 0 && value->data.size() > std::max(size, sizeof(DWORD))) return std::nullopt;
  return FromData(like.vt, value->data);
}

HRESULT RegistryKey::WriteVariant(const wchar_t* name, const VARIANT& value) {
  switch (const DWORD type = RegistryTypeOf(value.vt)) {
    case REG_NONE:
      return S_OK;
    case REG_SZ:
      return value.bstrVal ? Write(name, type, TerminatedBytes(dshow::Bstr::View(value.bstrVal))) : S_OK;
    case REG_MULTI_SZ:
      return Write(name, type, TerminatedBytes(JoinStrings(value)));
    case REG_DWORD: {
      // Of a boolean only the low byte is stored.
      const std::span number = value.vt == VT_BOOL ? DataOf(value).first(1) : DataOf(value);
      return Write(name, type, DataOf(FromData(VT_UI4, number)));
    }
    default:
      return Write(name, type, DataOf(value));
  }
}

}  // namespace ModuleConfig
