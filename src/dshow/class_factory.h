// Serves a module's COM classes from a table.
#pragma once

#include <memory>
#include <span>

#include "dshow/unknown.h"

namespace dshow {

struct AMOVIESETUP_FILTER;

/// One class of the module.
struct CFactoryTemplate {
  const wchar_t* name;
  const CLSID* clsid;
  /// Makes an object, aggregated by `outer` unless that is null. After a failure or an exception it is deleted.
  HRESULT (*create)(IUnknown* outer, std::unique_ptr<CUnknown>& object);
  /// Null unless the class is a filter.
  const AMOVIESETUP_FILTER* setup = nullptr;
};

/// The `create` function of a class that only needs constructing.
template <class T>
HRESULT CreateObject(IUnknown* outer, std::unique_ptr<CUnknown>& object) {
  object = std::make_unique<T>(outer);
  return S_OK;
}

/// The work of `DllGetClassObject`. The table must outlive the factories.
HRESULT GetClassObject(std::span<const CFactoryTemplate> classes, REFCLSID clsid, REFIID iid, void** out);

/// The work of `DllCanUnloadNow`: S_OK once no object is alive and no factory is locked.
HRESULT CanUnloadNow();

}  // namespace dshow
