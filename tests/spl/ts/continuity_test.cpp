#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "spl/ts/continuity.h"

namespace test {
namespace {

using SPL_TS::ContinuityTracker;

/// The last header byte of a packet with payload and no adaptation field, not scrambled (ISO/IEC 13818-1, 2.4.3.2).
constexpr uint8_t Plain(uint8_t counter) { return static_cast<uint8_t>(0x10 | counter); }

/// A PID whose count stands at `counter`, begun with a unit start and with no gap to report.
ContinuityTracker SettledAt(uint8_t counter) {
  ContinuityTracker tracker;
  tracker.FindGap(counter);
  tracker.Begins(true);
  return tracker;
}

/// A packet with counter 9, held in doubt behind a count at 3 and then judged not the PID's own: the count goes back.
void DoubtedAndSettledBack(ContinuityTracker& tracker) {
  tracker.FindGap(9);
  tracker.Doubt();
  tracker.Settle();
}
/// The same packet taken for the PID's own after all: the count goes on from it, behind a gap.
void DoubtedAndResumed(ContinuityTracker& tracker) {
  DoubtedAndSettledBack(tracker);
  tracker.Resume(9);
}

// A packet takes the plain road only where every packet that `FindGap` would find continuous, without gap or repeat,
// does; whatever changed the count or the marks before it.
TEST(ContinuityTracker, TakesInStepOnlyThePacketThatContinuesASettledCount) {
  const struct {
    const char* name;
    std::function<void(ContinuityTracker&)> before;  // applied to a tracker settled at 3
    uint8_t controls;
    bool taken;
  } cases[] = {
      {"next counter", [](ContinuityTracker&) {}, Plain(4), true},
      {"same counter", [](ContinuityTracker&) {}, Plain(3), false},
      {"two ahead", [](ContinuityTracker&) {}, Plain(5), false},
      {"adaptation field", [](ContinuityTracker&) {}, 0x34, false},
      {"no payload", [](ContinuityTracker&) {}, 0x24, false},
      {"scrambled", [](ContinuityTracker&) {}, 0x94, false},
      {"reserved control", [](ContinuityTracker&) {}, 0x04, false},
      {"after one in step", [](ContinuityTracker& t) { t.TakesPlain(Plain(4)); }, Plain(5), true},
      {"after one in step, again", [](ContinuityTracker& t) { t.TakesPlain(Plain(4)); }, Plain(4), false},
      {"after FindGap moved it", [](ContinuityTracker& t) { t.FindGap(4); }, Plain(5), true},
      {"counter wraps",
       [](ContinuityTracker& t) {
         for (uint8_t counter = 4; counter < 16; ++counter) t.TakesPlain(Plain(counter));
       },
       Plain(0), true},
      {"gap unreported", [](ContinuityTracker& t) { t.FindGap(7); }, Plain(8), false},
      {"gap taken",
       [](ContinuityTracker& t) {
         t.FindGap(7);
         t.TakeGap();
       },
       Plain(8), true},
      {"in doubt", [](ContinuityTracker& t) { t.Doubt(); }, Plain(4), false},
      {"doubt settled back", DoubtedAndSettledBack, Plain(4), true},
      {"doubted packet resumed", DoubtedAndResumed, Plain(10), false},
      {"doubted packet resumed, count from before", DoubtedAndResumed, Plain(4), false},
      {"doubted packet resumed, gap taken",
       [](ContinuityTracker& t) {
         DoubtedAndResumed(t);
         t.TakeGap();
       },
       Plain(10), true},
      {"redoubted",
       [](ContinuityTracker& t) {
         DoubtedAndSettledBack(t);
         t.Redoubt(9);
       },
       Plain(10), false},
      {"reset", [](ContinuityTracker& t) { t.Reset(); }, Plain(4), false},
      {"reset, counted and begun again",
       [](ContinuityTracker& t) {
         t.Reset();
         t.FindGap(12);
         t.Begins(true);
       },
       Plain(13), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ContinuityTracker tracker = SettledAt(3);
    c.before(tracker);
    EXPECT_EQ(tracker.TakesPlain(c.controls), c.taken);
  }
}

TEST(ContinuityTracker, TakesNothingInStepBeforeAUnitBegins) {
  ContinuityTracker tracker;
  EXPECT_FALSE(tracker.TakesPlain(Plain(0)));
  EXPECT_FALSE(tracker.TakesPlain(Plain(1)));
  tracker.FindGap(3);
  EXPECT_FALSE(tracker.TakesPlain(Plain(4)));
  tracker.Begins(false);
  EXPECT_FALSE(tracker.TakesPlain(Plain(4)));
  tracker.Begins(true);
  EXPECT_TRUE(tracker.TakesPlain(Plain(4)));
}

// What a packet taken in step leaves is what `FindGap`, `KeepsLast` and `TakeGap` leave for the same packet: the
// same count, the same payload to compare with, and the same gap behind a lost packet.
TEST(ContinuityTracker, LeavesThePacketInStepAsTheLongRoadLeavesIt) {
  ContinuityTracker plain = SettledAt(3);
  ContinuityTracker long_road = SettledAt(3);
  uint8_t counter = 3;
  for (int round = 0; round < 12; ++round) {
    counter = static_cast<uint8_t>((counter + 1) & 0x0F);
    ASSERT_TRUE(plain.TakesPlain(Plain(counter)));
    ASSERT_FALSE(long_road.FindGap(counter));
    long_road.KeepsLast();
    ASSERT_FALSE(long_road.TakeGap());
    EXPECT_EQ(plain.HasLast(), long_road.HasLast());
    // One packet is lost behind it.
    counter = static_cast<uint8_t>((counter + 2) & 0x0F);
    EXPECT_TRUE(plain.FindGap(counter));
    EXPECT_TRUE(long_road.FindGap(counter));
    EXPECT_EQ(plain.GetGapCount(), long_road.GetGapCount());
    EXPECT_TRUE(plain.TakeGap());
    EXPECT_TRUE(long_road.TakeGap());
  }
}

}  // namespace
}  // namespace test
