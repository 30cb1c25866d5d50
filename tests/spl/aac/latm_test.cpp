/*
 * Feeds LOAS/LATM audio to the descriptor's detection, the parser and the stream, and checks the
 * syntax structures beneath them bit by bit. Detection takes chunks of any size and ends with the
 * AudioSpecificConfig as the descriptor's data. Frames in between may lack a configuration and
 * rely on an earlier one, so several cases turn on where a configuration or a unit start falls.
 * The mux configuration is parsed first, since the payload lengths can only be read with it.
 */
#include "spl/aac/latm_stream.h"
#include "spl/aac/stream_descriptor.h"
#include "spl/support/codecs.h"
#include "support/loas.h"

namespace SPL_AAC {
namespace {

using namespace test;

// Only one frame in five carries the mux configuration: 0, 5, 10 and so on.
std::string Loas(const std::string& options = "-ar 44100 -ac 2") {
  return EncodeAudio("a.latm", "-aac_coder fast -smc-interval 5 " + options);
}

// Once found is set the short circuit keeps later chunks from the descriptor, so it stays as the
// successful call left it.
bool DetectInChunks(AACStreamDescriptor& descriptor, ByteSpan bytes, size_t chunk_size) {
  bool found = false;
  ForEachChunk(bytes, chunk_size,
               [&](ByteSpan chunk) { found = found || descriptor.DetectLATM(chunk.data(), chunk.size()); });
  return found;
}

TEST(Latm, DescriptorAndFramesAgreeWithFfprobe) {
  for (const char* options : {"-ar 44100 -ac 2", "-ar 48000 -ac 6", "-af aformat=cl=quad"}) {
    SCOPED_TRACE(options);
    const std::string path = Loas(options);
    const Record stream = ProbeStream(path);
    AACStreamDescriptor descriptor;
    // Five bytes hold the three-byte LOAS header and little more, so detection has to carry data
    // from one call to the next.
    ASSERT_TRUE(DetectInChunks(descriptor, ReadFile(path), 5));
    EXPECT_TRUE(descriptor.is_latm);
    EXPECT_EQ(descriptor.header.sample_rate, stream.Number("sample_rate"));
    EXPECT_EQ(descriptor.header.channel_count, stream.Number("channels"));
    EXPECT_EQ(descriptor.probed_duration, AudioFrameDuration(path));
    // The second packet's position is the first frame's size, so the probe covers one frame.
    EXPECT_EQ(descriptor.probed_bytes, PacketPositions(path).at(1));
    AACAudioSpecificConfig config;
    ASSERT_TRUE(config.Parse(descriptor.GetData().data(), descriptor.GetDataSize()));
    EXPECT_EQ(config.channel_count, stream.Number("channels"));
    ExpectFramesOfFfprobe<AACLatmParser, AACLatmParserConsumer, AACLATMStream>(path);
  }
}

TEST(Latm, DescribesTheCoreOfAnHeAacCapture) {
  SKIP_WITHOUT_CORPUS();
  const std::string path = CorpusPath("streams/latm.ts");
  AACStreamDescriptor descriptor;
  ASSERT_TRUE(DetectInChunks(descriptor, StreamBytes(path, "a:0"), 184));
  // The descriptor gives the core rate, while ffprobe gives the rate after spectral band
  // replication, which is twice that.
  EXPECT_EQ(descriptor.header.sample_rate * 2, ProbeStream(path).Number("sample_rate"));
  EXPECT_EQ(descriptor.header.channel_count, 1);  // ffprobe says 2, in case parametric stereo turns up.
}

TEST(Latm, DetectionLooksAtTheLastTenThousandBytesOnly) {
  // Sixteen bytes are just enough to be found. Padded to 10,001, the frame loses its first byte,
  // and with it the sync word, to the limit of 10,000.
  const Bytes frame = First(ReadFile(Loas()), 16);
  for (const auto& [bytes, found] :
       {std::pair(First(frame, 15), false), {Padded(frame, 10'000), true}, {Padded(frame, 10'001), false}}) {
    AACStreamDescriptor descriptor;
    EXPECT_EQ(DetectInChunks(descriptor, bytes, 1 << 20), found) << bytes.size();
  }
}

TEST(Latm, AFalseSyncInTheLastBytesOfAFrameIsPassedOver) {
  // The header is an 11-bit sync word and a 13-bit length, here 8. The last three of those eight
  // bytes, 56E000, look like another header with length 0, which must not count as a frame.
  const Bytes frame = Hex("56E008 8000000000 56E000");
  int frames = 0;
  ForEachEvent<AACLatmParser, AACLatmParserConsumer, AACLATMStream>(Join({frame, Hex("80"), frame}), 100,
                                                                    [&](auto&, auto) { ++frames; });
  EXPECT_EQ(frames, 2);
}

TEST(Latm, TheStreamCutsFramesItselfFromAUnitStartWithAConfiguration) {
  const Bytes bytes = ReadFile(Loas());
  const std::vector<uint64_t> starts = PacketPositions(Loas());
  AACLATMStream stream;
  std::vector<uint64_t> seen;
  // The events point into bytes, so the difference is the offset at which a frame starts.
  EventListener listener(stream, [&](SPL::BaseEvent& event) { seen.push_back(event.GetData() - bytes.data()); });
  const auto process = [&](size_t from, size_t to, bool unit_start) {
    return stream.Process(from, &bytes[from], to - from, false, unit_start);
  };
  EXPECT_TRUE(process(0, starts[1], false));
  EXPECT_TRUE(process(starts[1], starts[3], true));  // Reported, but of no use without a configuration.
  EXPECT_TRUE(process(starts[3], starts[5], false));
  // Frame 5 starts the unit and has a configuration, so from here the stream finds frames 6 and 7
  // by itself, although frame 6 arrives in three pieces.
  EXPECT_TRUE(process(starts[5], starts[6] + 10, true));
  EXPECT_TRUE(process(starts[6] + 10, starts[6] + 20, false));
  EXPECT_TRUE(process(starts[6] + 20, starts[8], false));
  // Starts one byte late, so the data does not begin with the sync word.
  EXPECT_FALSE(process(starts[8] + 1, starts[9], false));
  EXPECT_TRUE(process(starts[9], starts[10], false));  // Sync is lost: only a unit start is trusted again.
  EXPECT_TRUE(process(starts[10], starts[11], true));
  EXPECT_EQ(seen, (std::vector{starts[1], starts[5], starts[6], starts[7], starts[10]}));
}

// Two programs, the second of two layers; the first stream is stereo at 48 kHz.
BitPacker TwoPrograms(bool own_config, int same_framing = 1) {
  BitPacker bits;
  // Version 0 and the framing flag, no extra subframes, a program count of 1 (stored less one),
  // and one layer. Then come the 48 kHz stereo configuration, length type 0 with buffer fullness
  // 0xFF, two layers for the second program, and the flag for sharing the previous configuration.
  bits.Bits(2, same_framing)
      .Bits(6, 0)
      .Bits(4, 1)
      .Bits(3, 0)
      .Bits(16, 0x1190)
      .Bits(11, 0xFF)
      .Bits(3, 1)
      .Flag(!own_config);
  // 44.1 kHz mono.
  if (own_config) bits.Bits(16, 0x1208);
  // Length type 1 with a fixed frame length of 300, then a second layer that shares the previous
  // configuration and has length type 0. Callers append the flags for other data and CRC.
  return bits.Bits(3, 1).Bits(9, 300).Flag(true).Bits(11, 0xFF);
}

Bytes Written(const auto& syntax, const auto&... arguments) {
  Bytes bytes(64);
  SPL::BitstreamWriter bits(bytes.data(), bytes.size());
  syntax.Write(bits, arguments...);
  return First(bytes, bits.GetBytesWritten());
}

TEST(Latm, LaterStreamsHaveTheirOwnConfigurationOrThePreviousOne) {
  AACLATMStreamMuxConfig mux;
  // Other data has its length in two bytes, each behind a bit that tells whether another follows,
  // and then comes a CRC byte.
  const Bytes with_other_data =
      TwoPrograms(true).Flag(true).Bits(9, 0x1AA).Bits(9, 0x0BB).Flag(true).Bits(8, 0xCC).bytes();
  ExpectNeedsAllOf(mux, with_other_data);
  ASSERT_TRUE(Parse(mux, Padded(with_other_data, 40)));
  ASSERT_EQ(mux.streams.size(), 3u);
  // Stream 2 has no configuration of its own, so its 44,100 comes from stream 1.
  EXPECT_EQ(std::tuple(mux.streams[1].frameLength, mux.streams[2].config.samplingFrequency, mux.streams[2].laySIndx),
            std::tuple(300, 44100u, 1));
  EXPECT_EQ(Written(mux), TwoPrograms(false).Bits(2, 0).bytes());

  // The 14 bits 0x2000 set the same-framing flag and leave one program with one layer. Only
  // version 0 with length type 0 is accepted below.
  const auto one_stream = [](int version, int frame_length_type) {
    return BitPacker()
        .Bits(1, version)
        .Bits(14, 0x2000)
        .Bits(16, 0x1190)
        .Bits(3, frame_length_type)
        .Bits(32, 0)
        .bytes();
  };
  EXPECT_TRUE(Parse(mux, one_stream(0, 0)));
  EXPECT_FALSE(Parse(mux, one_stream(1, 0)));
  EXPECT_FALSE(Parse(mux, one_stream(0, 2)));
}

TEST(Latm, DetectionCountsEachChannelConfiguration) {
  // ISO/IEC 14496-3, table 1.19.
  for (const auto& [code, channels] : {std::pair{11, 7}, {12, 8}, {13, 24}, {14, 8}}) {
    const Bytes config = BitPacker().Bits(5, 2).Bits(4, 3).Bits(4, code).Bits(3, 0).bytes();
    const Bytes frame = LoasFrame(config, Bytes(8));
    AACStreamDescriptor descriptor;
    ASSERT_TRUE(descriptor.DetectLATM(frame.data(), frame.size())) << code;
    EXPECT_EQ(descriptor.header.channel_count, channels) << code;
    EXPECT_EQ(ToHex(descriptor.GetData()), ToHex(config));
  }
}

TEST(Latm, PayloadLengthsComeByStreamOrByChunk) {
  AACLATMStreamMuxConfig mux;
  AACPayloadLengthInfo lengths;
  ASSERT_TRUE(Parse(mux, TwoPrograms(false).Bits(2, 0).bytes()));
  // A byte of 255 means that more follows: 255 + 255 + 16 is 526, and 255 itself needs a closing
  // 0. Stream 1 has a fixed length and takes no bytes.
  const Bytes by_stream = Hex("FFFF10 FF00");
  ExpectNeedsAllOf(lengths, by_stream, mux);
  ASSERT_TRUE(Parse(lengths, by_stream, mux));
  EXPECT_EQ(std::tuple(lengths.MuxSlotLengthBytes[0], lengths.MuxSlotLengthBytes[2]), std::tuple(526, 255));
  EXPECT_EQ(Written(lengths, mux), by_stream);

  ASSERT_TRUE(Parse(mux, TwoPrograms(false, 0).Bits(2, 0).bytes()));
  // The leading 1 means two chunks. The first is for stream 1, which has no length here; the
  // second is for stream 2, with 0x2A (42) bytes and the end flag set.
  ASSERT_TRUE(Parse(lengths, Hex("1 1 2 2A 8"), mux));
  EXPECT_EQ(std::tuple(lengths.layCIndx[1], lengths.MuxSlotLengthBytes[2], lengths.AuEndFlag[2]), std::tuple(1, 42, 1));
  EXPECT_FALSE(Parse(lengths, Hex("0 3 2A 80"), mux));  // No such stream.
}

}  // namespace
}  // namespace SPL_AAC
