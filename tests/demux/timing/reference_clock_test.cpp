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
  int64_t Offset() const { return clock_.GetCorrection(); }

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

// A graph that runs on the clock wakes its sleepers in the order of the times asked for, and takes a sample that is
// told an earlier time than before for one that is early. From a start the clock stands still until the stream has
// come and lies the latency ahead of it. Where the steering sets the clock back later, it slows down: gently while
// the samples are still on time, fast where they would come late.
TEST_F(ReferenceClock, NeverTellsATimeEarlierThanOneItHasTold) {
  clock_.SetLatency(50);
  int64_t told = clock_.GetPrivateTime();
  int64_t still = 0;  // milliseconds in which the clock stood still
  // Moves the system time on by 1 ms at a time, and lets a live source send audio every 24 ms and video every
  // 40 ms, whose times run from `first` on.
  const auto play = [&](std::chrono::milliseconds duration, int64_t first, bool sending = true) {
    still = 0;
    for (int64_t ms = 1; ms <= duration.count(); ++ms) {
      now_ += 1ms;
      if (sending && ms % 24 == 0) clock_.OnStreamTime(kAudio, first + ms * kMillisecond, StreamCategory::kAudio);
      if (sending && ms % 40 == 0) clock_.OnStreamTime(kVideo, first + ms * kMillisecond, StreamCategory::kVideo);
      const int64_t time = clock_.GetPrivateTime();
      ASSERT_GE(time, told) << "at " << ms << " ms";
      if (time == told) ++still;
      told = time;
    }
  };
  // How far the clock runs ahead of where the steering puts it.
  const auto ahead = [&] { return clock_.GetPrivateTime() - clock_.GetSystemTime() - clock_.GetCorrection(); };
  constexpr int64_t kLatency = 1500 * kMillisecond;

  play(100ms, 0, false);
  EXPECT_EQ(still, 0);
  clock_.Start();  // paused
  const int64_t started = clock_.GetPrivateTime();
  play(5s, 0, false);  // the source sends nothing yet
  EXPECT_EQ(still, 5000);
  play(4s, 0);  // locks to the audio at 24 ms, and stands until it lies the latency behind it
  EXPECT_NEAR(still * kMillisecond, kLatency, kMillisecond);
  EXPECT_LE(ahead(), kMillisecond);
  EXPECT_NEAR(clock_.GetPrivateTime() - started, 4 * kSecond - kLatency, kMillisecond);
  play(200s, 4 * kSecond);
  EXPECT_LE(ahead(), kMillisecond);
  clock_.SetLatency(100);  // taken up by slewing
  play(4s, 204 * kSecond);
  EXPECT_EQ(still, 0);
  EXPECT_GT(clock_.GetClockTimeDelta(), kLatency + 20 * kMillisecond);
  clock_.SetLatency(0);
  play(4s, 208 * kSecond);
  EXPECT_LE(ahead(), kMillisecond);
  clock_.Reset();  // stopped
  play(500ms, 212 * kSecond);
  EXPECT_EQ(still, 0);
  clock_.Start();  // and running again, on a time line that starts at 0
  play(2s, 0);
  EXPECT_LE(ahead(), kMillisecond);
  play(2s, 2 * kSecond, false);  // the source stalls, and then sends what it has held back
  play(2500ms, 2 * kSecond);
  EXPECT_LE(ahead(), kMillisecond);
}

// Outputs of raw packets or sections carry no time, and the clock would wait for a lock for ever: it stands still from
// a start only for as long as a source that starts late and its detection may take, and then follows the system.
TEST_F(ReferenceClock, StandsStillAfterAStartOnlyWhileAStreamMayStillCome) {
  clock_.SetLatency(50);
  for (int run = 0; run < 2; ++run) {
    clock_.Reset();
    clock_.Start();
    const int64_t started = clock_.GetPrivateTime();
    now_ += 14999ms;
    EXPECT_EQ(clock_.GetPrivateTime(), started);
    now_ += 1ms;
    EXPECT_EQ(clock_.GetPrivateTime(), clock_.GetSystemTime());
    now_ += 2s;
    EXPECT_EQ(clock_.GetPrivateTime(), clock_.GetSystemTime());
  }
  // A stream that comes after all is followed: the clock slows down rather than run back, until its samples are on
  // time, that is, until it lies less than the latency ahead of where the steering puts it.
  int64_t told = clock_.GetPrivateTime();
  for (int64_t ms = 0; ms < 60'000; ++ms) {
    if (ms % 24 == 0) clock_.OnStreamTime(kAudio, ms * kMillisecond, StreamCategory::kAudio);
    now_ += 1ms;
    const int64_t time = clock_.GetPrivateTime();
    ASSERT_GE(time, told);
    told = time;
  }
  EXPECT_LT(clock_.GetPrivateTime() - clock_.GetSystemTime() - clock_.GetCorrection(), 1500 * kMillisecond);
}

}  // namespace
}  // namespace DMX::PUSH
