// A reference clock, with the thread that signals its advise requests.
#pragma once

#include <limits>
#include <map>
#include <thread>

#include "dshow/locks.h"
#include "dshow/unknown.h"

namespace dshow {

/// Runs on the system's steady clock unless `GetPrivateTime` is overridden. Create it with `MakeCom`.
class CBaseReferenceClock : public Implements<IReferenceClock, IReferenceClockTimerControl> {
 public:
  /// Never goes backwards: S_FALSE and the previous time until the private time has caught up.
  STDMETHODIMP GetTime(REFERENCE_TIME* time) override;
  STDMETHODIMP AdviseTime(REFERENCE_TIME base, REFERENCE_TIME offset, HEVENT event, DWORD_PTR* cookie) override;
  STDMETHODIMP AdvisePeriodic(REFERENCE_TIME start, REFERENCE_TIME period, HSEMAPHORE semaphore,
                              DWORD_PTR* cookie) override;
  /// Once it returns, the request's handle is no longer used.
  STDMETHODIMP Unadvise(DWORD_PTR cookie) override;
  STDMETHODIMP SetDefaultTimerResolution(REFERENCE_TIME resolution) override;
  STDMETHODIMP GetDefaultTimerResolution(REFERENCE_TIME* resolution) override;

  /// In units of 100 ns; may jump either way. Called from any thread, also with the clock's lock held.
  virtual REFERENCE_TIME GetPrivateTime();

 protected:
  /// Ends the advise thread while the subclass that it calls is still whole.
  void OnFinalRelease() override;

 private:
  struct Request {
    DWORD_PTR cookie;
    HANDLE handle;
    REFERENCE_TIME period;  ///< 0 for an event that is set once.
  };

  HRESULT Advise(REFERENCE_TIME due, REFERENCE_TIME period, HANDLE handle, DWORD_PTR* cookie);
  void AdviseThread();
  /// Returns the milliseconds until it wants to run again.
  DWORD SignalDueRequests();

  CCritSec lock_;  ///< Guards the rest.
  Condition changed_;
  REFERENCE_TIME last_time_ = std::numeric_limits<REFERENCE_TIME>::min();
  std::multimap<REFERENCE_TIME, Request> requests_;  ///< By the time they are due.
  DWORD_PTR last_cookie_ = 0;
  UINT resolution_milliseconds_ = 1;  ///< Asked of the system timer while the thread runs; 0 for nothing.
  bool closing_ = false;
  std::thread thread_;  ///< Started by the first request.
};

}  // namespace dshow
