// Background work at fixed intervals that can be stopped even while the module is being unloaded.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

/// Calls `work`, which must not throw, on a thread named `name`: first after one period, and never twice at once.
class PeriodicTask {
 public:
  /// Throws std::system_error when the system has no thread to give.
  PeriodicTask(const char* name, std::chrono::milliseconds period, std::function<void()> work);

  /// Waits for a call in progress.
  ~PeriodicTask();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
