// The numbered values that the host reads and writes.
#include <gtest/gtest.h>

#include "demux/support/media.h"

namespace test {
namespace {

using DMX::ValueId;

TEST(Values, UnknownIdsAndCountersOfOtherInputsReadAsMissing) {
  RecordingHost host;
  host.Play(ReadFile(PlainClip("vob")));
  ASSERT_EQ(host.StreamType(), E_STREAM_TYPE::kProgram);
  for (const uint32_t id : {1u, 4u, 7u, 10u, 14u, 15u, 18u, 1'000u}) {
    EXPECT_EQ(host.core().GetValue(ValueId{id}), SPL::kNoTime) << id;
  }
  // A program stream has no transport packets, so the counters of lost and scrambled packets and
  // that of a PID read as kNoTime, not as 0.
  EXPECT_EQ(host.core().GetValue(ValueId::kLostPackets), SPL::kNoTime);
  EXPECT_EQ(host.core().GetValue(ValueId::kScrambledPackets), SPL::kNoTime);
  EXPECT_EQ(host.core().GetPidValue(ValueId::kPidCounter, 0xE0), SPL::kNoTime);
  // GetValue knows this id, but it is no value of a single PID, so GetPidValue reports it missing
  // for each PID tried.
  for (const uint16_t pid : {0, 256, 0x1FFF}) {
    EXPECT_EQ(host.core().GetPidValue(ValueId::kAutoDetectPrivate, pid), SPL::kNoTime);
  }
  // Setting an unknown id still returns S_OK, although reading one gives kNoTime.
  EXPECT_EQ(host.core().SetValue(ValueId{1'000}, 1), S_OK);
}

TEST(Values, SettingsAreReadWhereTheyAre) {
  RecordingHost host;
  const auto value = [&](ValueId id) { return host.core().GetValue(id); };
  // These are written straight to the host's settings after the core was made, so a copy that the
  // core took at its construction would fail the checks below.
  host.settings.m_bSimpleTSDetect = true;
  host.settings.m_bAutoDetectPrivate = true;
  host.settings.m_llForwardedPid = 0x1234;
  host.settings.m_bOverwriteTeletextPts = true;
  EXPECT_EQ(value(ValueId::kSimpleTsDetect), 1);
  EXPECT_EQ(value(ValueId::kAutoDetectPrivate), 1);
  EXPECT_EQ(value(ValueId::kForwardedPid), 0x1234);
  EXPECT_EQ(value(ValueId::kOverwriteTeletextPts), 1);

  host.core().SetValue(ValueId::kPtsDtsProcessing, 0);
  EXPECT_FALSE(host.settings.m_bPtsDtsProcessing);
  EXPECT_EQ(value(ValueId::kPtsDtsProcessing), 0);
  // The setting is a bool: 5 is stored as true and reads back as 1.
  host.core().SetValue(ValueId::kPtsDtsProcessing, 5);
  EXPECT_TRUE(host.settings.m_bPtsDtsProcessing);
  EXPECT_EQ(value(ValueId::kPtsDtsProcessing), 1);

  // The top bit is set and the halves differ, so a cut to 32 bits, which leaves 0x76543210, would
  // show.
  host.core().SetUserValue(0xFEDC'BA98'7654'3210);
  EXPECT_EQ(host.core().GetUserValue(), 0xFEDC'BA98'7654'3210u);
}

// Switched off after the core was made, the units keep the times of their packet headers.
TEST(Values, TimeProcessingSwitchedOffLeavesTheTimesOfTheStream) {
  const std::string clip = PlainClip("mpegts");
  RecordingHost host;
  host.core().SetValue(ValueId::kPtsDtsProcessing, 0);
  host.Play(ReadFile(clip));
  EXPECT_EQ(host.Pin("Video").Times(), ProbedTimes(clip, "v", "pts"));
  EXPECT_EQ(host.Pin("Video").Times(&DMX::UnitInfo::dts), ProbedTimes(clip, "v", "dts"));
}

}  // namespace
}  // namespace test
