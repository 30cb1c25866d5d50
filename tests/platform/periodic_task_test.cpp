/*
 * Checks that a PeriodicTask repeats its call without overlap and lets a running one finish before
 * destruction ends.
 */
#include "platform/periodic_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace platform {
namespace {

TEST(PeriodicTask, RepeatsAndIsNeverLeftInTheMiddleOfACall) {
  std::atomic<int> begun = 0, ended = 0;
  {
    const PeriodicTask task("test", std::chrono::milliseconds(1), [&] {
      EXPECT_EQ(begun++, ended);
      // Stretches the call, so that destruction is likely to fall inside one.
      for (int i = 0; i < 1000; ++i) std::this_thread::yield();
      ++ended;
    });
    while (begun < 3) std::this_thread::yield();
  }
  EXPECT_EQ(begun, ended);
}

}  // namespace
}  // namespace platform
