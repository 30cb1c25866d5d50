/*
 * Calls the source while holding the lock that SetSource takes, so that a swap waits for a running
 * call, and returns the largest time seen so far.
 */
#include "filter/reference_clock_wrapper.h"

#include <algorithm>

#include "dshow/guard.h"

namespace DMX {

void ReferenceClockWrapper::SetSource(Source source) {
  std::scoped_lock lock(source_lock_);
  source_ = std::move(source);
}

REFERENCE_TIME ReferenceClockWrapper::GetPrivateTime() {
  std::scoped_lock lock(source_lock_);
  last_time_ = std::max(last_time_, source_ ? source_() : CBaseReferenceClock::GetPrivateTime());
  return last_time_;
}

STDMETHODIMP ReferenceClockWrapper::GetTime(REFERENCE_TIME* time) {
  return dshow::Guard([&] { return dshow::SetOut(time, GetPrivateTime()); });
}

}  // namespace DMX
