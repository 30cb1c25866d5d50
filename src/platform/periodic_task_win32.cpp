// A thread can neither start nor end while FreeLibrary holds the loader lock, so waiting there for a thread of our
// own would deadlock, and not waiting would unmap code that it still runs. A pool timer has neither problem: its
// thread belongs to the system, and the wait ends as soon as the callback has returned.
#include <windows.h>

#include <atomic>
#include <system_error>

#include "platform/periodic_task.h"
#include "platform/text.h"

namespace platform {
namespace {

template <typename Function>
Function* LookUp(const wchar_t* library, const char* name) {
  return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(library), name)));
}

bool ProcessIsEnding() {
  const auto in_progress = LookUp<BOOLEAN NTAPI()>(L"ntdll.dll", "RtlDllShutdownInProgress");
  return in_progress && in_progress();
}

}  // namespace

struct PeriodicTask::State {
  std::wstring name;
  std::function<void()> work;
  PTP_TIMER timer = nullptr;
  std::atomic_flag busy;
  // Looked up beforehand, because the callback must not need the loader.
  HRESULT(WINAPI* describe)
  (HANDLE, PCWSTR) = LookUp<HRESULT WINAPI(HANDLE, PCWSTR)>(L"kernel32.dll", "SetThreadDescription");

  static void CALLBACK OnTimer(PTP_CALLBACK_INSTANCE, void* context, PTP_TIMER) {
    auto& state = *static_cast<State*>(context);
    if (state.busy.test_and_set()) return;
    if (state.describe) state.describe(GetCurrentThread(), state.name.c_str());
    state.work();
    if (state.describe) state.describe(GetCurrentThread(), L"");
    state.busy.clear();
  }
};

PeriodicTask::PeriodicTask(const char* name, std::chrono::milliseconds period, std::function<void()> work)
    : state_(std::make_unique<State>(ToWide(name), std::move(work))) {
  state_->timer = CreateThreadpoolTimer(State::OnTimer, state_.get(), nullptr);
  if (!state_->timer) throw std::system_error(GetLastError(), std::system_category());
  const int64_t from_now = -period.count() * 10'000;  // In 100 ns; negative means relative.
  FILETIME due{static_cast<DWORD>(from_now), static_cast<DWORD>(from_now >> 32)};
  SetThreadpoolTimer(state_->timer, &due, static_cast<DWORD>(period.count()), 0);
}

PeriodicTask::~PeriodicTask() {
  // The pool's threads have been killed by then, perhaps in the middle of a call.
  if (ProcessIsEnding()) return;
  SetThreadpoolTimer(state_->timer, nullptr, 0, 0);
  WaitForThreadpoolTimerCallbacks(state_->timer, TRUE);
  CloseThreadpoolTimer(state_->timer);
}

}  // namespace platform
