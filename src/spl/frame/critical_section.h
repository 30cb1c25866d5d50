// The lock that the parsers' callers hold around them; the parsers themselves take none.
#pragma once

#include <mutex>
#include <stdexcept>
#include <system_error>

namespace SPL_SYS {

/// The owning thread may lock it again. A lock that the system cannot give (out of memory) is reported by the one
/// exception that leaves the parsers: a `std::runtime_error` with the text below.
class CCritSec {
 public:
  static constexpr const char* kFailureText = "InitializeCriticalSection(&m_CS) throw exception";

  void Lock() {
    try {
      mutex_.lock();
    } catch (const std::system_error&) {
      throw std::runtime_error(kFailureText);
    }
  }
  void Unlock() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

class CAutoLock {
 public:
  [[nodiscard]] explicit CAutoLock(CCritSec* lock) : lock_(lock) { lock_->Lock(); }
  ~CAutoLock() { lock_->Unlock(); }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CCritSec* lock_;
};

}  // namespace SPL_SYS
