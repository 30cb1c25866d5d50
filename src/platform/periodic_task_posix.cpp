/*
 * Runs the work on a thread of its own, with a promise serving as both interval timer and stop
 * signal.
 */
#include <pthread.h>

#include <future>
#include <string>
#include <thread>

#include "platform/periodic_task.h"

namespace platform {

struct PeriodicTask::State {
  std::promise<void> stop;
  std::thread thread;
};

PeriodicTask::PeriodicTask(const char* name, std::chrono::milliseconds period, std::function<void()> work)
    : state_(std::make_unique<State>()) {
  // A timeout means that a period passed without a stop. Setting the promise ends the wait at
  // once, so destruction never sits out a period.
  state_->thread = std::thread([period, work = std::move(work), stopped = state_->stop.get_future()] {
    while (stopped.wait_for(period) == std::future_status::timeout) work();
  });
  // Linux refuses names over 16 bytes, terminator included.
  constexpr size_t kMaxNameSize = 15;
  pthread_setname_np(state_->thread.native_handle(), std::string(name).substr(0, kMaxNameSize).c_str());
}

PeriodicTask::~PeriodicTask() {
  // Must precede join, which would otherwise wait forever.
  state_->stop.set_value();
  state_->thread.join();
}

}  // namespace platform
