#include "dshow/class_factory.h"

#include <atomic>

#include "dshow/guard.h"

namespace dshow {
namespace {

std::atomic<int> g_server_locks;

class ClassFactory final : public Implements<IClassFactory> {
 public:
  explicit ClassFactory(const CFactoryTemplate& entry) : entry_(entry) {}

  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // An aggregating object can control the inner one only through its own IUnknown.
    if (outer && iid != IID_IUnknown) return E_NOINTERFACE;
    return Guard([&] {
      std::unique_ptr<CUnknown> object;
      if (const HRESULT result = entry_.create(outer, object); FAILED(result)) return result;
      return ComPtr<IUnknown>::Adopt(object.release()->NonDelegatingUnknown())->QueryInterface(iid, out);
    });
  }

  STDMETHODIMP LockServer(BOOL lock) override {
    g_server_locks += lock ? 1 : -1;
    return S_OK;
  }

 private:
  const CFactoryTemplate& entry_;
};

}  // namespace

HRESULT GetClassObject(std::span<const CFactoryTemplate> classes, REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (const CFactoryTemplate& entry : classes) {
    if (*entry.clsid == clsid) return Guard([&] { return MakeCom<ClassFactory>(entry)->QueryInterface(iid, out); });
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CanUnloadNow() { return g_server_locks > 0 || CUnknown::ObjectsActive() > 0 ? S_FALSE : S_OK; }

}  // namespace dshow
