#include "dshow/reference_clock.h"

#include <algorithm>
#include <chrono>

#include "dshow/guard.h"

namespace dshow {
namespace {

constexpr REFERENCE_TIME kMillisecond = 10'000;
constexpr REFERENCE_TIME kNever = std::numeric_limits<REFERENCE_TIME>::max();

/// The private time may be steered or jump without notice, so a pending request is looked at this often.
constexpr REFERENCE_TIME kLongestSleep = 10 * kMillisecond;

REFERENCE_TIME SaturatingAdd(REFERENCE_TIME a, REFERENCE_TIME b) {
  REFERENCE_TIME sum;
  return __builtin_add_overflow(a, b, &sum) ? kNever : sum;
}

void ChangeTimerResolution(UINT from_milliseconds, UINT to_milliseconds) {
  if (to_milliseconds != 0) timeBeginPeriod(to_milliseconds);
  if (from_milliseconds != 0) timeEndPeriod(from_milliseconds);
}

}  // namespace

REFERENCE_TIME CBaseReferenceClock::GetPrivateTime() {
  using ReferenceTime = std::chrono::duration<REFERENCE_TIME, std::ratio<1, 1000 * kMillisecond>>;
  return std::chrono::duration_cast<ReferenceTime>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

STDMETHODIMP CBaseReferenceClock::GetTime(REFERENCE_TIME* time) {
  if (!time) return E_POINTER;
  return Guard([&] {
    std::scoped_lock lock(lock_);
    *time = std::max(GetPrivateTime(), last_time_);
    return std::exchange(last_time_, *time) == *time ? S_FALSE : S_OK;
  });
}

STDMETHODIMP CBaseReferenceClock::AdviseTime(REFERENCE_TIME base, REFERENCE_TIME offset, HEVENT event,
                                             DWORD_PTR* cookie) {
  return Advise(SaturatingAdd(base, offset), 0, reinterpret_cast<HANDLE>(event), cookie);
}

STDMETHODIMP CBaseReferenceClock::AdvisePeriodic(REFERENCE_TIME start, REFERENCE_TIME period, HSEMAPHORE semaphore,
                                                 DWORD_PTR* cookie) {
  if (cookie && period <= 0) return E_INVALIDARG;
  return Advise(start, period, reinterpret_cast<HANDLE>(semaphore), cookie);
}

HRESULT CBaseReferenceClock::Advise(REFERENCE_TIME due, REFERENCE_TIME period, HANDLE handle, DWORD_PTR* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!handle || due <= 0 || due == kNever) return E_INVALIDARG;
  return Guard([&] {
    std::scoped_lock lock(lock_);
    if (!thread_.joinable()) {
      thread_ = std::thread(&CBaseReferenceClock::AdviseThread, this);
      ChangeTimerResolution(0, resolution_milliseconds_);
    }
    requests_.emplace(due, Request{++last_cookie_, handle, period});
    changed_.WakeAll();
    return SetOut(cookie, last_cookie_);
  });
}

STDMETHODIMP CBaseReferenceClock::Unadvise(DWORD_PTR cookie) {
  std::scoped_lock lock(lock_);
  return std::erase_if(requests_, [&](const auto& entry) { return entry.second.cookie == cookie; }) ? S_OK : S_FALSE;
}

STDMETHODIMP CBaseReferenceClock::SetDefaultTimerResolution(REFERENCE_TIME resolution) {
  if (resolution < 0 || resolution / kMillisecond > std::numeric_limits<UINT>::max()) return E_INVALIDARG;
  std::scoped_lock lock(lock_);
  const UINT previous = std::exchange(resolution_milliseconds_, static_cast<UINT>(resolution / kMillisecond));
  if (thread_.joinable()) ChangeTimerResolution(previous, resolution_milliseconds_);
  return S_OK;
}

STDMETHODIMP CBaseReferenceClock::GetDefaultTimerResolution(REFERENCE_TIME* resolution) {
  std::scoped_lock lock(lock_);
  return SetOut(resolution, resolution_milliseconds_ * kMillisecond);
}

void CBaseReferenceClock::AdviseThread() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  std::scoped_lock lock(lock_);
  while (!closing_) {
    DWORD sleep = kLongestSleep / kMillisecond;
    Guard([&] { return SetOut(&sleep, SignalDueRequests()); });
    changed_.Wait(lock_, sleep);
  }
}

DWORD CBaseReferenceClock::SignalDueRequests() {
  if (requests_.empty()) return INFINITE;
  const REFERENCE_TIME now = std::clamp<REFERENCE_TIME>(GetPrivateTime(), 0, kNever - 1);
  while (!requests_.empty() && requests_.begin()->first <= now) {
    auto node = requests_.extract(requests_.begin());
    const Request& request = node.mapped();
    if (request.period == 0) {
      SetEvent(request.handle);
      continue;
    }
    // One count for each period that has passed, or at least one if the semaphore cannot take so many.
    const REFERENCE_TIME missed = (now - node.key()) / request.period;
    const auto count = static_cast<LONG>(std::min<REFERENCE_TIME>(missed + 1, std::numeric_limits<LONG>::max()));
    if (!ReleaseSemaphore(request.handle, count, nullptr)) ReleaseSemaphore(request.handle, 1, nullptr);
    node.key() = SaturatingAdd(node.key() + missed * request.period, request.period);
    requests_.insert(std::move(node));
  }
  if (requests_.empty()) return INFINITE;
  return static_cast<DWORD>((std::min(requests_.begin()->first - now, kLongestSleep) + kMillisecond - 1) /
                            kMillisecond);
}

void CBaseReferenceClock::OnFinalRelease() {
  if (thread_.joinable()) {
    {
      std::scoped_lock lock(lock_);
      closing_ = true;
    }
    changed_.WakeAll();
    thread_.join();
    ChangeTimerResolution(resolution_milliseconds_, 0);
  }
  Extends::OnFinalRelease();
}

}  // namespace dshow
