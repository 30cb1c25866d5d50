// Makes a module's classes known to COM, and its filters to the filter mapper.
#pragma once

#include <span>

#include "dshow/class_factory.h"

namespace dshow {

struct AMOVIESETUP_PIN {
  const wchar_t* name;
  bool rendered = false;
  bool output = false;
  bool zero = false;  ///< The filter may have no such pin.
  bool many = false;  ///< It may have several.
  std::span<const REGPINTYPES> types;
};

struct AMOVIESETUP_FILTER {
  const CLSID* clsid;
  const wchar_t* name;
  DWORD merit;
  std::span<const AMOVIESETUP_PIN> pins;
};

/// Both can be repeated: what is already there is replaced, what is already gone is no failure.
HRESULT RegisterFilter(const AMOVIESETUP_FILTER& filter);
HRESULT UnregisterFilter(const AMOVIESETUP_FILTER& filter);

/// The work of `DllRegisterServer` and `DllUnregisterServer`, for the classes and the filters among them.
HRESULT RegisterServer(std::span<const CFactoryTemplate> classes);
HRESULT UnregisterServer(std::span<const CFactoryTemplate> classes);

}  // namespace dshow
