#include "dshow/sample_returns.h"

#include <windows.h>

namespace dshow {
namespace {

/// A slot of the system's, since the compiler's `thread_local` costs a call into the threads library at each use.
DWORD Slot() {
  static const DWORD slot = TlsAlloc();
  return slot;
}

}  // namespace

SampleReturns::SampleReturns() : inner_(Current() != nullptr) {
  if (!inner_) TlsSetValue(Slot(), this);
}

SampleReturns::~SampleReturns() {
  if (inner_) return;
  Close();
  TlsSetValue(Slot(), nullptr);
}

SampleReturns* SampleReturns::Current() { return static_cast<SampleReturns*>(TlsGetValue(Slot())); }

}  // namespace dshow
