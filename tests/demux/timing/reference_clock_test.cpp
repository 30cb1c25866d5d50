#include "demux/timing/reference_clock.h"

#include <gtest/gtest.h>

namespace DMX::PUSH {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kSecond = kUnitsPerSecond;
constexpr int64_t kMillisecond = kSecond / 1000;
constexpr StreamIdentifier kVideo(1, 0, 0, 0x100, true), kAudio(1, 0, 0, 0x101, true);

class ReferenceClock : public testing::Test {
 protected:
  int64_t Offset() const { return clock_.GetPrivateTime() - clock_.GetSystemTime(); }

  std::chrono::nanoseconds now_ = 1000s + 123456ns;
  TimeReferenceClock clock_{[this] { return now_; }, 0};
};

TEST_F(ReferenceClock, RunsFreeUntilStartedAndAfterReset) {
  clock_.OnStreamTime(kAudio, 5 * kSecond, StreamCategory::kAudio);
  EXPECT_EQ(clock_.GetPrivateTime(), 1000 * kSecond);
  clock_.Start();
  clock_.OnStreamTime(kAudio, 5 * kSecond, StreamCategory::kAudio);
  EXPECT_EQ(Offset(), 5 * kSecond);
  clock_.Reset();
  EXPECT_EQ(Offset(), 0);
  EXPECT_EQ(clock_.GetClockTimeDelta(), 0);
}

TEST_F(ReferenceClock, IgnoresTimesBeyondAnyTimeLine) {
  clock_.Start();
  for (const int64_t pts : {INT64_MAX - 1, INT64_MIN, int64_t{1} << 62}) {
    clock_.OnStreamTime(kAudio, pts, StreamCategory::kAudio);
    now_ += 10s;
    EXPECT_EQ(Offset(), 0);
    EXPECT_EQ(clock_.GetClockTimeDelta(), 0);
  }
  clock_.OnStreamTime(kAudio, 5 * kSecond, StreamCategory::kAudio);
  EXPECT_EQ(Offset(), 5 * kSecond - 30 * kSecond);
}

TEST_F(ReferenceClock, KeepsItsArithmeticInRangeWhateverTheLatency) {
  clock_.SetLatency(INT64_MAX);
  clock_.Start();
  for (const int64_t pts : {int64_t{0}, 40 * kMillisecond, -40 * kMillisecond, 80 * kMillisecond}) {
    clock_.OnStreamTime(kAudio, pts, StreamCategory::kAudio);
    clock_.OnStreamTime(kVideo, pts, StreamCategory::kVideo);
    clock_.GetPrivateTime();
    clock_.GetClockTimeDelta();
    now_ += 20ms;
  }
}

TEST_F(ReferenceClock, FollowsASourceThatIs100PpmOffWithoutAStep) {
  clock_.SetLatency(50);
  for (const int ppm : {100, -100}) {
    clock_.Reset();
    clock_.Start();
    clock_.OnStreamTime(kAudio, 0, StreamCategory::kAudio);
    const int64_t first_offset = Offset();
    // An hour of 24 ms frames.
    for (int64_t pts = 24 * kMillisecond; pts <= 3600 * kSecond; pts += 24 * kMillisecond) {
      now_ += 24ms - ppm * 24ns;
      const int64_t before = Offset();
      clock_.OnStreamTime(kAudio, pts, StreamCategory::kAudio);
      ASSERT_LE(Distance(Offset(), before), 25 * kMillisecond / 100);
      ASSERT_LE(Distance(clock_.GetClockTimeDelta(), 1500 * kMillisecond), 2 * kMillisecond);
    }
    EXPECT_LE(Distance(Offset() - first_offset, ppm * 36'000), 2 * kMillisecond);
  }
}

TEST_F(ReferenceClock, StepsWhenTheStreamFallsBehindOrRunsAheadWithoutLatency) {
  clock_.Start();
  for (const auto& [pts, offset] :
       {std::pair<int64_t, int64_t>{0, 0}, {kSecond / 10, 0}, {kSecond, kSecond}, {-kSecond, -kSecond}}) {
    clock_.OnStreamTime(kAudio, pts, StreamCategory::kAudio);
    EXPECT_EQ(Offset(), offset);
  }
}

TEST_F(ReferenceClock, FollowsTheAudioUntilItStalls) {
  clock_.Start();
  clock_.OnStreamTime(kAudio, 0, StreamCategory::kAudio);
  clock_.OnStreamTime(kVideo, 3 * kSecond, StreamCategory::kVideo);
  EXPECT_EQ(Offset(), 0);
  clock_.OnStreamTime(kVideo, 4 * kSecond, StreamCategory::kVideo);
  EXPECT_EQ(Offset(), 4 * kSecond);
  EXPECT_EQ(clock_.GetStreamTimeDelta(), 4 * kSecond);
}

}  // namespace
}  // namespace DMX::PUSH
