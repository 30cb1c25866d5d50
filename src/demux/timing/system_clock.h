// The monotonic clock that the core reads; tests pass in their own.
#pragma once

#include <chrono>
#include <functional>

namespace DMX {

/// Called from any thread.
using SystemClock = std::function<std::chrono::nanoseconds()>;

inline std::chrono::nanoseconds ReadSteadyClock() { return std::chrono::steady_clock::now().time_since_epoch(); }

}  // namespace DMX
