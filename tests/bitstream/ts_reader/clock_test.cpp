/*
 * Checks the clock recovery of the transport stream reader, first through a whole client on
 * generated streams and then on PcrClock and the statistics classes alone. The client tests query
 * parameters while packets flow or just after them. The unit tests feed hand-picked samples whose
 * rates and times can be worked out on paper.
 */
#include <gtest/gtest.h>

#include "bitstream/ts_reader/ts_client.h"

namespace bitstream::stream_reader::ts {
namespace {

using namespace test;
using namespace std::chrono_literals;

// The PCR wraps after 2^33 * 300 ticks of 27 MHz, about 95443.7 s. The offset puts that some 1.2 s
// into the stream, so each of the two programs wraps once.
TEST(TsClock, MeasuresTheMuxRateAlsoAcrossTheWrap) {
  for (const char* options : {"", "-output_ts_offset 95442.5"}) {
    SCOPED_TRACE(options);
    TsClient client;
    int wraps = 0, jitters = 0;
    client.on_event = [&](uint32_t event) {
      if (event != SR_EVENT_TS_PCR) return 0;
      const PcrClock& clock = *client.Object<TsPidState>(SR_PARAM_TS_PID_STATE)->clock;
      // Sample 0 is the newest, so a value below sample 1 means that the counter has wrapped.
      wraps += clock.Sample(0).pcr < clock.Sample(1).pcr;
      // Before a rate is known the fallback passes; afterwards 0.1 % is allowed.
      EXPECT_NEAR(clock.bitrate.value_or(4e6), 4e6, 4e3);
      if (const auto jitter = client.I64(SR_PARAM_TS_PCR_JITTER)) {
        ++jitters;
        // 188 * 8 = 1504 bits at 4 Mbit/s last 376 us, or 10152 ticks.
        EXPECT_EQ(*jitter, 0u);  // At this rate a packet lasts a whole number of ticks.
      }
      return 0;
    };
    client.PutAll(ReadFile(TwoPrograms(options)));
    EXPECT_EQ(wraps, *options ? 2 : 0);
    EXPECT_GT(jitters, 20);

    client.Select(0x102);
    EXPECT_NEAR(client.I64(SR_PARAM_TS_PID_ES_BITRATE).value(), 192e3, 40e3);
    EXPECT_GT(client.I64(SR_PARAM_TS_PID_BITRATE), client.I64(SR_PARAM_TS_PID_ES_BITRATE));
    client.Select(0x100);
    const auto& delay = *client.Object<QStatT<double>>(SR_PARAM_TS_DELAY_STATS);
    EXPECT_GT(delay.min, 0.5);  // ffmpeg's -muxdelay is 0.7 s.
    EXPECT_LT(delay.max, 0.71);
  }
}

// PID 0x101 carries no PCR and relies on 0x100. One sample gives no rate; two, a packet apart,
// give 500 ticks per packet, so the end of the second packet is at 1500 + 500 = 2000.
TEST(TsClock, ExtrapolatesForTheOtherPidsOfAProgram) {
  TsClient client;
  client.Send(0, Pat({{1, 0x20}}));
  client.Send(0x20, Pmt(1, 0x100, {{0x02, 0x101, {}}}));
  uint64_t pcr = 0;
  const auto ask = [&] {
    client.Select(0x101);
    return client.api->GetParamI64(client.reader, SR_PARAM_TS_PCR, &pcr);
  };
  client.Put(Packet({.pid = 0x100, .pcr = 1000}, {}));
  EXPECT_EQ(ask(), kNotAvailable);
  client.Put(Packet({.pid = 0x100, .pcr = 1500}, {}));
  EXPECT_EQ(ask(), kExtrapolated);
  EXPECT_EQ(pcr, 2000u);
  EXPECT_EQ(client.I64(SR_PARAM_TS_CLOCK), 2000u);
}

TEST(PcrClock, DerivesNothingAcrossANewTimeBaseOrMissingPackets) {
  PcrClock clock(188);
  clock.AddSample({.pcr = 50'000'000, .position = 0}, false);
  clock.AddSample({.pcr = 77'000'000, .position = 1'880'000}, false);
  // 27,000,000 ticks are one second, in which 1,880,000 bytes passed. Half that distance adds
  // 13,500,000 ticks to the first sample.
  EXPECT_EQ(clock.bitrate, 15'040'000);
  EXPECT_EQ(clock.ExtrapolatePcr(940'000), 63'500'000);

  clock.AddSample({.pcr = 5, .position = 3'000'000}, true);
  // Across the new time base the time moves on by 27,000,000 again, the size of the step before.
  EXPECT_EQ(clock.continuous_time(), 54'000'000);
  EXPECT_FALSE(clock.Sample(0).bitrate);
  clock.OnContinuityError();
  clock.AddSample({.pcr = 105, .position = 4'000'000}, false);
  EXPECT_EQ(clock.continuous_time(), 54'000'100);
  // After lost packets the time still advances by 105 - 5, but the byte distance is unusable, so
  // the old rate stands.
  EXPECT_EQ(clock.bitrate, 15'040'000);
}

TEST(PcrClock, BridgesJumpsByItsRules) {
  PcrClock clock(188);
  clock.rules.max_step = 100;
  for (const int64_t pcr : {0, 80, 5000, 9000}) clock.AddSample({.pcr = pcr}, false);
  // 80 is an ordinary step, the jump to 5000 counts as 80 again and the one to 9000 as the limit
  // of 100.
  EXPECT_EQ(clock.continuous_time(), 80 + 80 + 100);
  clock.rules.use_wall_clock = true;
  clock.AddSample({.pcr = 20'000, .wall_time = 10'000'000}, false);
  // With the wall clock in use, 10,000,000 units of wall time bridge the jump as one second.
  EXPECT_EQ(clock.continuous_time(), 260 + kPcrFrequency);
}

TEST(Statistics, FollowASeriesWithinItsWindow) {
  QStatT<double> stats{.window = 1000};
  for (const double value : {1, 3}) stats.Add(value, SteadyTime(500ms));
  EXPECT_EQ(stats.mean, 2);
  EXPECT_EQ(stats.variance, 1);
  // Equals 100 * sqrt(variance / count) / mean, here 100 * sqrt(1 / 2) / 2.
  EXPECT_NEAR(stats.spread.value(), 35.355, 0.001);
  for (const double value : {1, -1}) stats.Add(value, SteadyTime(1s));
  // The later pair starts a new window, so the earlier values no longer count. Its mean is 0, by
  // which no relative spread can be formed.
  EXPECT_EQ(stats.count, 2u);
  EXPECT_FALSE(stats.spread);

  BitrateMeter meter;
  meter.Start(SteadyTime(1s));
  meter.Add(1000);
  EXPECT_EQ(meter.Bitrate(SteadyTime(1s)), 0u);
  // 8000 bits in two seconds; with no time elapsed the answer above is 0.
  EXPECT_EQ(meter.Bitrate(SteadyTime(3s)), 4000u);
}

}  // namespace
}  // namespace bitstream::stream_reader::ts
