#include "dshow/unknown.h"

#include "dshow/guard.h"

namespace dshow {
namespace {

std::atomic<int> g_objects_active;

}  // namespace

CUnknown::CUnknown(IUnknown* outer) : owner_(outer ? outer : &identity_) { ++g_objects_active; }

CUnknown::CUnknown(PartOf part) : CUnknown() { host_ = part.host; }

CUnknown::~CUnknown() { --g_objects_active; }

int CUnknown::ObjectsActive() { return g_objects_active; }

HRESULT CUnknown::NonDelegatingQueryInterface(REFIID iid, void** out) {
  return iid == IID_IUnknown ? GetInterface(NonDelegatingUnknown(), out) : E_NOINTERFACE;
}

ULONG CUnknown::NonDelegatingAddRef() {
  if (host_) host_->AddRef();
  return ++references_;
}

ULONG CUnknown::NonDelegatingRelease() {
  // The host goes last: a part's destructor may still use it.
  IUnknown* const host = host_;
  const ULONG left = DropReference();
  if (host) host->Release();
  return left;
}

void CUnknown::OnFinalRelease() {
  // A destructor may lend the object out, as a filter does when it disconnects its pins.
  Revive();
  delete this;
}

STDMETHODIMP CUnknown::Identity::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return Guard([&] { return object.NonDelegatingQueryInterface(iid, out); });
}

}  // namespace dshow
