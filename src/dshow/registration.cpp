#include "dshow/registration.h"

#include <string>
#include <vector>

#include "dshow/apartment.h"
#include "dshow/guard.h"
#include "dshow/guid_names.h"
#include "dshow/module.h"

namespace dshow {
namespace {

constexpr DWORD kLongestPath = 32768;

std::wstring ClassKey(const CFactoryTemplate& entry) { return L"CLSID\\" + GuidText(*entry.clsid); }

HRESULT IgnoreNotFound(HRESULT result) { return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ? S_OK : result; }

HRESULT WriteClassKey(const CFactoryTemplate& entry, const std::wstring& module_path) {
  const std::wstring key = ClassKey(entry);
  const std::wstring server_key = key + L"\\InprocServer32";
  const struct {
    const std::wstring& key;
    const wchar_t* name;
    std::wstring text;
  } values[] = {
      {key, nullptr, entry.name}, {server_key, nullptr, module_path}, {server_key, L"ThreadingModel", L"Both"}};
  for (const auto& value : values) {
    const auto size = static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t));
    const LSTATUS status =
        RegSetKeyValueW(HKEY_CLASSES_ROOT, value.key.c_str(), value.name, REG_SZ, value.text.c_str(), size);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  }
  return S_OK;
}

HRESULT WithFilterMapper(auto action) {
  const ComApartment apartment;
  ComPtr<IFilterMapper2> mapper;
  const HRESULT result = mapper.Create(CLSID_FilterMapper2);
  return FAILED(result) ? result : Guard([&] { return action(*mapper); });
}

}  // namespace

HRESULT RegisterFilter(const AMOVIESETUP_FILTER& filter) {
  return WithFilterMapper([&](IFilterMapper2& mapper) {
    std::vector<REGFILTERPINS> pins;
    for (const AMOVIESETUP_PIN& pin : filter.pins) {
      pins.push_back({const_cast<wchar_t*>(pin.name), pin.rendered, pin.output, pin.zero, pin.many, &CLSID_NULL,
                      nullptr, static_cast<UINT>(pin.types.size()), pin.types.data()});
    }
    REGFILTER2 record{.dwVersion = 1, .dwMerit = filter.merit};
    record.cPins = static_cast<ULONG>(pins.size());
    record.rgPins = pins.data();
    return mapper.RegisterFilter(*filter.clsid, filter.name, nullptr, &CLSID_LegacyAmFilterCategory, nullptr, &record);
  });
}

HRESULT UnregisterFilter(const AMOVIESETUP_FILTER& filter) {
  return WithFilterMapper([&](IFilterMapper2& mapper) {
    return IgnoreNotFound(mapper.UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, *filter.clsid));
  });
}

HRESULT RegisterServer(std::span<const CFactoryTemplate> classes) {
  return Guard([&] {
    std::wstring path(kLongestPath, L'\0');
    path.resize(GetModuleFileNameW(ModuleInstance(), path.data(), kLongestPath));
    if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
    for (const CFactoryTemplate& entry : classes) {
      HRESULT result = WriteClassKey(entry, path);
      if (SUCCEEDED(result) && entry.setup) result = RegisterFilter(*entry.setup);
      if (FAILED(result)) return result;
    }
    return S_OK;
  });
}

HRESULT UnregisterServer(std::span<const CFactoryTemplate> classes) {
  return Guard([&] {
    for (const CFactoryTemplate& entry : classes) {
      if (const HRESULT result = entry.setup ? UnregisterFilter(*entry.setup) : S_OK; FAILED(result)) return result;
      const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKey(entry).c_str());
      if (const HRESULT result = IgnoreNotFound(HRESULT_FROM_WIN32(status)); FAILED(result)) return result;
    }
    return S_OK;
  });
}

}  // namespace dshow
