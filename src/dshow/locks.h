// A re-entrant lock and a condition to wait for under it. Neither calls the kernel unless a thread must sleep.
#pragma once

#include <windows.h>

#include <mutex>

namespace dshow {

/// For use with `std::scoped_lock` and `std::unique_lock`, one lock to a guard.
class CCritSec {
 public:
  CCritSec() { InitializeCriticalSectionAndSpinCount(&section_, kSpinCount); }
  CCritSec(const CCritSec&) = delete;
  CCritSec& operator=(const CCritSec&) = delete;
  ~CCritSec() { DeleteCriticalSection(&section_); }

  void lock() { EnterCriticalSection(&section_); }
  bool try_lock() { return TryEnterCriticalSection(&section_); }
  void unlock() { LeaveCriticalSection(&section_); }

 private:
  friend class Condition;

  // The locks on the data road are held for far less time than it takes to sleep and wake.
  static constexpr DWORD kSpinCount = 1000;

  CRITICAL_SECTION section_;
};

class Condition {
 public:
  /// Leaves `lock`, which the caller has entered exactly once, until woken; it may also wake for no reason.
  void Wait(CCritSec& lock, DWORD milliseconds = INFINITE) {
    SleepConditionVariableCS(&variable_, &lock.section_, milliseconds);
  }

  void WakeAll() { WakeAllConditionVariable(&variable_); }

 private:
  CONDITION_VARIABLE variable_ = CONDITION_VARIABLE_INIT;
};

}  // namespace dshow
