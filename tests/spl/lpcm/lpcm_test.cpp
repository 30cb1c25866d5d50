/*
 * Checks how LPCM headers of DVD and HDMV streams are read, and how a stream turns them into
 * events. Encoded files are compared with what ffprobe reports, while short byte strings probe
 * reserved values and limits. The stream reads the DVD layout until SetHDMV switches it, so the
 * order of calls in its test matters.
 */
#include "spl/lpcm/stream.h"
#include "spl/lpcm/stream_descriptor.h"
#include "spl/support/codecs.h"

namespace SPL_LPCM {
namespace {

using namespace test;

TEST(Lpcm, DvdHeaderAgreesWithFfprobe) {
  for (const char* options : {"-ar 48000 -ac 6 -sample_fmt s16", "-ar 96000 -ac 2 -sample_fmt s32"}) {
    const std::string path = EncodeAudio("lpcm.vob", std::string("-c:a pcm_dvd ") + options);
    const Bytes bytes = ReadFile(path);
    const auto packet = std::ranges::search(bytes, Hex("000001BD")).begin();
    LPCMHdr header;
    // The fixed part of the packet header has 9 bytes, and `packet[8]` counts the optional bytes
    // behind it.
    ASSERT_TRUE(header.Parse(&packet[9 + packet[8] + 1], LPCMHdr::kSize));  // Behind the sub-stream id.
    EXPECT_TRUE(header.IsPlausible());
    ExpectAudioOfFfprobe(header, header.channel_count, path);
    EXPECT_EQ(header.bits_per_sample * header.channel_count * header.sample_rate, ProbeStream(path).Number("bit_rate"));
  }
}

TEST(Lpcm, HdmvHeaderAgreesWithFfprobe) {
  for (const char* options :
       {"-ar 48000 -ac 2 -sample_fmt s16", "-ar 96000 -ac 6 -sample_fmt s32", "-ar 192000 -ac 8"}) {
    const std::string path = EncodeAudio("lpcm.m2ts", std::string("-t 0.1 -c:a pcm_bluray ") + options);
    LPCMHDMVHdr header;
    ASSERT_TRUE(Parse(header, StreamBytes(path, "a:0")));
    ExpectAudioOfFfprobe(header, header.channel_count, path);
    EXPECT_EQ(header.duration, AudioFrameDuration(path));
  }
}

TEST(Lpcm, HeadersRefuseReservedValuesAndShortData) {
  LPCMHdr dvd;
  for (const char* bad : {"06 0004 20 01 80", "06 0004 00 21 80", "06 0004 00 C1 80"})
    EXPECT_FALSE(Parse(dvd, Hex(bad))) << bad;
  ExpectNeedsAllOf(dvd, Bytes(6));
  LPCMHDMVHdr hdmv;
  // In turn: channel code 0, channel code 12, an undefined sample rate, and sample size code 0.
  for (const char* bad : {"03C0 01 40", "03C0 C1 40", "03C0 32 40", "03C0 31 00"})
    EXPECT_FALSE(Parse(hdmv, Hex(bad))) << bad;
  ExpectNeedsAllOf(hdmv, Hex("03C0 31 40"));

  // 0x05A0 is 1440 bytes. At 2 channels of 3 bytes that makes 240 samples, which last 5 ms at 48
  // kHz, or 50,000 units of 100 ns.
  ASSERT_TRUE(Parse(hdmv, Hex("05A0 11 80")));  // Mono is coded as two channels, and 20 bits as 24.
  EXPECT_EQ(std::tuple(hdmv.channel_count, hdmv.bits_per_sample, hdmv.duration), std::tuple(2, 20u, 50'000));
}

TEST(Lpcm, PlausibilityFollowsTheLimitsOfADvd) {
  // The first number, a pointer, must lie in 4 to 2007. The last byte is limited by bit rate: 0x13
  // is 16 bits x 96 kHz x 4 channels = 6.144 Mbit/s and passes, 0x53 with 20 bits gives 7.68 and
  // fails.
  const std::pair<const char*, bool> kCases[] = {{"0003 00 01", false}, {"07D7 00 01", true},  {"07D8 00 01", false},
                                                 {"0004 00 13", true},  {"0004 00 53", false}, {"0004 00 52", true},
                                                 {"0004 00 92", false}, {"0004 00 14", false}};
  for (const auto& [middle, plausible] : kCases) {
    LPCMHdr header;
    ASSERT_TRUE(Parse(header, Join({{6}, Hex(middle), {0x80}})));
    EXPECT_EQ(header.IsPlausible(), plausible) << middle;
    EXPECT_EQ(header.duration, 6 * 16666u);
  }
}

TEST(Lpcm, TheStreamReportsOneHeaderPerUnitStart) {
  LPCMStream stream;
  std::vector<E_LPCMStreamState> states;
  EventListener listener(stream, [&](SPL::BaseEvent& event) {
    states.push_back(stream.GetState());
    EXPECT_TRUE(event.IsUnitStart() && event.IsDiscontinuity() && event.GetPosition() == 7);
  });
  const auto process = [&](const Bytes& bytes, bool unit_start) {
    return stream.Process(7, bytes.data(), bytes.size(), true, unit_start);
  };
  EXPECT_FALSE(process(Hex("06 0004 00 01 80"), false));
  EXPECT_TRUE(process(Hex("06 0004 00 01 80"), true));
  stream.SetHDMV(true);
  // Read as HDMV, the third byte 04 has channel code 0, so the header that passed before is now
  // refused.
  EXPECT_FALSE(process(Hex("06 0004 00 01 80"), true));
  EXPECT_TRUE(process(Hex("03C0 31 40"), true));
  EXPECT_EQ(states, (std::vector{E_LPCMStreamState::kDvdHeader, E_LPCMStreamState::kHdmvHeader}));
}

TEST(Lpcm, ACloneStaysHdmv) {
  const LPCMStreamDescriptor descriptor(LPCMStreamDescriptor(), true);
  EXPECT_TRUE(dynamic_cast<LPCMStreamDescriptor&>(*descriptor.Clone()).is_hdmv);
}

}  // namespace
}  // namespace SPL_LPCM
