#include <atomic>
#include <chrono>
#include <utility>
#include <vector>

#include "demux/timing/reference_clock.h"

#include "dshow/support/test_filters.h"
#include "filter/reference_clock_wrapper.h"

namespace DMX {
namespace {

using dshow::ComPtr;
using dshow::MakeCom;

constexpr REFERENCE_TIME kHour = 36'000'000'000;

class Clock : public test::ComTest {
 protected:
  Clock() {
    clock->SetSource([this] { return now.load(); });
  }
  ~Clock() override {
    clock.Reset();
    CloseHandle(event);
    CloseHandle(semaphore);
  }

  static bool Fires(HANDLE handle) { return WaitForSingleObject(handle, test::kPatienceMilliseconds) == WAIT_OBJECT_0; }
  static bool HasFired(HANDLE handle) { return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0; }

  /// Moves the time, and returns once the advise thread has dealt with it.
  void MoveTo(REFERENCE_TIME time) {
    DWORD_PTR cookie = 0;
    ASSERT_EQ(clock->AdviseTime(time, 0, reinterpret_cast<HEVENT>(event), &cookie), S_OK);
    now = time;
    ASSERT_TRUE(Fires(event));
    EXPECT_EQ(clock->Unadvise(cookie), S_FALSE);
  }

  int Ticks() {
    int ticks = 0;
    while (HasFired(semaphore)) ++ticks;
    return ticks;
  }

  std::atomic<int64_t> now = kHour;
  ComPtr<ReferenceClockWrapper> clock = MakeCom<ReferenceClockWrapper>();
  const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  const HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 100, nullptr);
};

TEST_F(Clock, HoldsWhereItsSourceGoesBackAndFallsBackToTheSystem) {
  REFERENCE_TIME time = 0;
  EXPECT_EQ(clock->GetTime(nullptr), E_POINTER);
  for (const auto& [source, told] :
       {std::pair{kHour + 10, kHour + 10}, {kHour + 5, kHour + 10}, {kHour + 15, kHour + 15}}) {
    now = source;
    EXPECT_EQ(clock->GetTime(&time), S_OK);
    EXPECT_EQ(time, told);
  }

  // A source behind the system's time.
  const auto behind = MakeCom<ReferenceClockWrapper>();
  const REFERENCE_TIME system = behind->CBaseReferenceClock::GetPrivateTime();
  behind->SetSource([system] { return system - kHour / 3600; });
  behind->GetTime(&time);
  EXPECT_LT(time, system);
  behind->SetSource(nullptr);
  behind->GetTime(&time);
  EXPECT_GE(time, system);
  DWORD_PTR cookie = 0;
  ASSERT_EQ(behind->AdviseTime(time, 20'000, reinterpret_cast<HEVENT>(event), &cookie), S_OK);
  ASSERT_TRUE(Fires(event));
  EXPECT_GE(behind->GetPrivateTime(), time + 20'000);
}

TEST_F(Clock, AdvisesFollowJumpsOfTheSource) {
  DWORD_PTR cookie = 0;
  const auto handle = reinterpret_cast<HSEMAPHORE>(semaphore);
  EXPECT_EQ(clock->AdvisePeriodic(kHour, 0, handle, &cookie), E_INVALIDARG);
  ASSERT_EQ(clock->AdvisePeriodic(2 * kHour, kHour, handle, &cookie), S_OK);
  MoveTo(2 * kHour - 1);
  EXPECT_EQ(Ticks(), 0);
  MoveTo(4 * kHour);
  EXPECT_EQ(Ticks(), 3);
  MoveTo(1000 * kHour);
  EXPECT_EQ(Ticks(), 1);
  EXPECT_EQ(clock->Unadvise(cookie), S_OK);
  MoveTo(1002 * kHour);
  EXPECT_EQ(Ticks(), 0);
}

TEST_F(Clock, TimesThePlatformsGraph) {
  ComPtr<IGraphBuilder> graph;
  ASSERT_EQ(graph.Create(CLSID_FilterGraph), S_OK);
  const auto sink = MakeCom<test::SinkFilter>();
  graph->AddFilter(sink.get(), L"Sink");
  ASSERT_EQ(graph.As<IMediaFilter>()->SetSyncSource(clock.get()), S_OK);
  ASSERT_TRUE(SUCCEEDED(graph.As<IMediaControl>()->Run()));
  now += kHour;
  REFERENCE_TIME time = 0;
  EXPECT_EQ(sink->StreamTime(time), S_OK);
  EXPECT_NEAR(time, kHour, 10'000'000);  // The graph starts a little ahead of its clock.
}

// The generated clock stands still until the stream has come and lies the latency behind it, slows down where the
// stream steps back, and slews to a longer latency. Each request wakes once the clock's own time has reached it and
// not before, so they wake in the order of their times.
TEST_F(Clock, WakesRequestsInTheOrderOfTheirTimesWhileTheGeneratedClockSlews) {
  constexpr StreamIdentifier kAudio(1, 0, 0, 0x101, true);
  constexpr int64_t kStep = 200'000;                  // 20 ms
  std::atomic<int64_t> system = 4000 * 10'000'000LL;  // past the time that the fixture's source told
  PUSH::TimeReferenceClock generated([&] { return std::chrono::nanoseconds(system.load() * 100); }, 0);
  generated.SetLatency(50);
  clock->SetSource([&] { return generated.GetPrivateTime(); });
  generated.Start();
  REFERENCE_TIME told = generated.GetPrivateTime();

  std::vector<REFERENCE_TIME> times;
  std::vector<HANDLE> requests;
  for (int i = 1; i <= 40; ++i) {
    times.push_back(told + i * 10 * kStep);
    requests.push_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    DWORD_PTR cookie = 0;
    ASSERT_EQ(clock->AdviseTime(times.back(), 0, reinterpret_cast<HEVENT>(requests.back()), &cookie), S_OK);
  }
  int64_t pts = 0;
  for (int step = 1; step <= 600; ++step) {
    system += kStep;
    if (step == 300) pts -= 25 * kStep;          // the stream steps back by half a second
    if (step == 400) generated.SetLatency(100);  // and the clock is to run 1.5 s further behind
    if (step > 50) {                             // the source starts a second after the graph
      generated.OnStreamTime(kAudio, pts, StreamCategory::kAudio);
      pts += kStep;
    }
    const REFERENCE_TIME before = told;
    ASSERT_EQ(clock->GetTime(&told), S_OK);
    ASSERT_GE(told, before);
    MoveTo(told);  // the advise thread has looked at the clock's time now
    for (size_t i = 0; i < times.size(); ++i) {
      ASSERT_EQ(HasFired(requests[i]), times[i] <= told) << "request " << i << " at step " << step;
    }
  }
  EXPECT_TRUE(HasFired(requests[20]));
  clock->SetSource(nullptr);
  for (const HANDLE request : requests) CloseHandle(request);
}

}  // namespace
}  // namespace DMX
