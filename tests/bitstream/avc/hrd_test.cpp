/*
 * Checks the H.264 buffer model at three depths: whole x264 streams run through the verifier,
 * single buckets fed by hand, and a report compared to the letter. A verifier is given a buffering
 * period, then the timing of a picture, then the picture's size in bits, and `Finish` settles
 * verdicts and report. The streams are altered only in their parsed HRD parameters, so one encoder
 * setting serves both passing and failing cases.
 */
#include <gtest/gtest.h>

#include "bitstream/avc/hrd_verifier.h"
#include "bitstream/avc/streams.h"
#include "support/log_capture.h"

namespace bitstream {
namespace {

/// Runs an x264 stream through the verifier, after `patch` has changed its HRD. The first `skipped` buffering periods
/// are withheld.
AvcHrdVerifier Verify(const std::string& rate_control, void (*patch)(avc_hrd&) = nullptr, int skipped = 0) {
  const std::string path = X264("", "bitrate=300:vbv-maxrate=300:vbv-bufsize=150:nal-hrd=" + rate_control);
  const test::Bytes stream = test::ReadFile(path);
  AvcHrdVerifier verifier;
  verifier.mode = AvcHrdVerifier::kModeReport;
  avc_headers store;
  const avc_nalu& nalu = store.active.nalu;
  for (const test::Record& packet : test::Ffprobe(path, "-show_packets")) {
    const auto access_unit = std::span(stream).subspan(packet.Number("pos"), packet.Number("size"));
    for (const test::Bytes& unit : test::SplitUnits(access_unit)) {
      EXPECT_EQ(ReadUnit(unit, store), kOk);
      // The patch works on the parsed SPS, so it must be applied again each time an SPS is read,
      // and before the buffering period hands that SPS to the verifier.
      if (patch && nalu.nal_unit_type == AVC_NALU_SPS) patch(store.active.sps->vui_parameters.nal_hrd_parameters);
      // The count drops only on units that carry a buffering period, since `&&` stops before it
      // otherwise. With `skipped` at 1, the first period is withheld and the second goes through.
      if (nalu.buffering_period_present && skipped-- <= 0) {
        verifier.SetBufferingPeriod(nalu.initial_cpb_removal_delay, nalu.initial_cpb_removal_delay_offset,
                                    store.active.sps);
      }
      if (nalu.pic_timing_present) verifier.SetPicTiming(nalu.cpb_removal_delay, nalu.dpb_output_delay);
    }
    // The pair holds the NAL bits and the VCL bits. These streams signal only a NAL HRD, so the
    // second stays 0.
    verifier.AddPicture(*store.active.sps, {8.0 * static_cast<double>(access_unit.size()), 0});
  }
  verifier.Finish();
  return verifier;
}

void ShrinkBuffer(avc_hrd& hrd) { hrd.cpb_size_value_minus1[0] /= 4; }

TEST(AvcHrd, PassesWhatX264Writes) {
  for (const char* rate_control : {"cbr", "vbr"}) {
    const test::LogCapture log;
    const AvcHrdVerifier verifier = Verify(rate_control);
    EXPECT_EQ(log.messages(), std::vector<std::string>{}) << rate_control;
    EXPECT_EQ(verifier.nal_valid, kHrdConforming);
    EXPECT_EQ(verifier.vcl_valid, kHrdNotChecked);
    EXPECT_EQ(verifier.nal_hrd.at(0).access_unit.size(), 30U);
    EXPECT_EQ(verifier.nal_hrd.at(0).hrd_parameters.size(), 1U);
  }
}

TEST(AvcHrd, SaysWhyAStreamFails) {
  for (const char* rate_control : {"cbr", "vbr"}) {
    const test::LogCapture log;
    const AvcHrdVerifier small_buffer = Verify(rate_control, ShrinkBuffer);
    EXPECT_EQ(small_buffer.nal_valid, kHrdViolated);
    EXPECT_EQ(small_buffer.nal_flags, kHrdOverflow);
    EXPECT_TRUE(log.Contains("buffer overflow"));
    EXPECT_TRUE(small_buffer.report.starts_with(R"({"avc":{"nal_hrd":[{"valid":false,)"));
    const AvcLeakyBucket& model = small_buffer.nal_hrd.at(0);
    // The chart keeps the fullness that broke the limit instead of cutting it to the buffer size.
    EXPECT_GT(std::ranges::max(model.chart, {}, &ChartPoint::b).b, model.hrd_parameters.at(0).CpbSize);

    // At about a quarter of the signalled rate, units are still arriving when they are due for
    // removal.
    const AvcHrdVerifier slow = Verify(rate_control, [](avc_hrd& hrd) { hrd.bit_rate_value_minus1[0] /= 4; });
    EXPECT_EQ(slow.nal_flags, kHrdUnderflow | kHrdInitialDelayOutOfRange);
    EXPECT_TRUE(log.Contains("Buffer underflow: tr,n["));
  }
}

TEST(AvcHrd, ChecksAStreamEnteredInTheMiddle) {
  EXPECT_EQ(Verify("vbr", nullptr, 1).nal_valid, kHrdConforming);
  EXPECT_EQ(Verify("cbr", ShrinkBuffer, 1).nal_valid, kHrdViolated);
  // With every period withheld, no schedule is ever set up, so there is nothing to report.
  EXPECT_EQ(Verify("cbr", nullptr, 99).report, "null");
}

TEST(AvcHrd, LetsAVariableRateUnitArriveEarlierOnlyBetweenBufferingPeriods) {
  // H.264 C.1.1: the earliest arrival is the nominal removal less initial_cpb_removal_delay, and also less its offset
  // for a unit that opens no buffering period. Unit 1 is due at 3 s; unit 0 is whole at 0.1 s.
  for (const auto& [opens_period, tai] : {std::pair{false, 0.9}, {true, 1.0}}) {
    AvcLeakyBucket model;
    model.current_period = {180000, 9000, 0};
    model.buffering_period.push_back(model.current_period);
    model.AddPicture(0.04, false, false, 1e6, 1e6, 1e5, 0, 0, true);
    model.AddPicture(0.04, false, false, 1e6, 1e6, 1e5, 1, 25, opens_period);
    ASSERT_EQ(model.access_unit.size(), 2U);
    EXPECT_DOUBLE_EQ(model.access_unit[1].tai, tai) << opens_period;
    EXPECT_DOUBLE_EQ(model.access_unit[1].tr, 3.0);
    EXPECT_EQ(model.queue.flags(), 0U);
  }
}

TEST(AvcHrd, StaysBoundedWhenRemovalsRunAwayFromArrivals) {
  constexpr uint64_t kUnits = 2 * CpbEventQueue::kMaxPending;
  constexpr double kBits = 8;
  const test::LogCapture log;
  AvcLeakyBucket model;
  model.current_period.initial_cpb_removal_delay = 90000;
  // All units arrive within the first second, and only the last one does not fit.
  for (uint64_t n = 0; n < kUnits; ++n) {
    // The check precedes each addition, so it covers all units but the last. The buffer holds
    // kUnits - 1 of them and the first removal is at 1 s, after all have arrived.
    ASSERT_EQ(model.queue.flags(), 0U);
    model.AddPicture(1, true, false, 1e6, kBits * (kUnits - 1), kBits, n, static_cast<double>(n), n == 0);
  }
  EXPECT_EQ(model.queue.pending(), CpbEventQueue::kMaxPending);
  // Only when the pending events are played out does the last unit's overflow show, and the
  // removals then empty the buffer.
  model.queue.Flush();
  EXPECT_EQ(model.queue.flags(), kHrdOverflow);
  EXPECT_EQ(model.queue.fullness(), 0);
}

TEST(AvcHrd, ReportsTheHistoryOfEachSchedule) {
  avc_sps sps;
  sps.vui_parameters_present_flag = 1;
  // The tick is 1 / 2 = 0.5 s. With both scales 0, the rate is (0 + 1) * 64 = 64 bits per second
  // and the buffer (9 + 1) * 16 = 160 bits.
  sps.vui_parameters = {
      .timing_info_present_flag = 1,
      .num_units_in_tick = 1,
      .time_scale = 2,
      .vcl_hrd_parameters_present_flag = 1,
      .vcl_hrd_parameters = {.bit_rate_value_minus1 = {0}, .cpb_size_value_minus1 = {9}, .cbr_flag = {1}},
      .low_delay_hrd_flag = 1,
  };
  AvcInitialDelays delays{};
  delays[kAvcVclHrd][0] = 90000;
  AvcHrdVerifier verifier;
  verifier.mode = AvcHrdVerifier::kModeReport;
  verifier.SetBufferingPeriod(delays, {}, &sps);
  // A period without a picture yields no verdict, and the verifier can be used again after
  // `Finish`.
  verifier.Finish();
  EXPECT_EQ(verifier.vcl_valid, kHrdNotChecked);

  const test::LogCapture log;
  verifier.SetBufferingPeriod(delays, {}, &sps);
  // No picture timing has been given yet, so this picture is logged and left out: its 1000 bits
  // appear nowhere in the report.
  verifier.AddPicture(sps, {0, 1000});
  verifier.SetPicTiming(0, 0);
  verifier.AddPicture(sps, {0, 32});
  verifier.SetPicTiming(1, 0);
  // It arrives from 0.5 s and takes 112 / 64 = 1.75 s. Two ticks after 1.5 s is 2.5 s, when 160
  // bits have come in and 32 have left, hence the 128 in the chart.
  verifier.AddPicture(sps, {0, 112});  // Due at 1.5 s but whole at 2.25 s, so it waits for the next tick.
  verifier.Finish();
  EXPECT_EQ(log.messages(), std::vector<std::string>{"ERROR: pic_timing is unitialized"});
  EXPECT_EQ(
      verifier.report,
      R"({"avc":{"vcl_hrd":[{"valid":true,"SchedSelIdx":0,"hrd_parameters":[)"
      R"({"tc":0.5,"cbr_flag":true,"low_delay_hrd_flag":true,"BitRate":64.0,"CpbSize":160.0,"n":0}],)"
      R"("buffering_period":[{"initial_cpb_removal_delay":90000.0,"initial_cpb_removal_delay_offset":0.0,"n":0}],)"
      R"("access_unit":[{"tai":0.0,"taf":0.5,"tr":1.0,"b":32.0,"n":0},)"
      R"({"tai":0.5,"taf":2.25,"tr":2.5,"b":112.0,"n":1}],)"
      R"("chart":[{"t":0.0,"b":0.0},{"t":1.0,"b":64.0},{"t":1.0,"b":32.0},{"t":2.5,"b":128.0},{"t":2.5,"b":16.0}])"
      R"(}]}})");
}

}  // namespace
}  // namespace bitstream
