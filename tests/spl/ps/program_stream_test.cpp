/*
 * Checks the packet, pack and system headers of a program stream, the splitting of a stream into
 * tracks, and the probe that recognizes bare PES packets. Most stream tests feed the same bytes in
 * pieces of many sizes, because the processor has to find the same packets wherever the input is
 * cut. Tracks are looked up by stream id and sub-stream id in one key: 0xBD80 is private stream 1
 * with sub-stream 0x80.
 */
#include <gtest/gtest.h>

#include "spl/ps/detect_pes.h"
#include "spl/support/containers.h"
#include "support/transport.h"

namespace SPL_PS {
namespace {

using test::Bytes;
using test::Hex;
using test::Join;
using test::Pes;

constexpr size_t kChunkSizes[] = {1, 2, 7, 36, 37, 38, 39, 100, 100000};

// The clock base has all 33 bits set and the extension is 299, the highest value. The rate of
// 25,200 counts units of 400 bit/s, which gives 10,080,000.
const Bytes kPack = Hex("000001BA 7FFFFFFFFE57 0189C3 F8");

// A PES_packet_length of 0 leaves the end open, so the packet lasts until the next one or a pack
// is recognized.
Bytes Unbounded(Bytes packet) {
  packet[4] = packet[5] = 0;
  return packet;
}

template <class Hdr, class... Arguments>
bool Parse(Hdr& header, const Bytes& bytes, Arguments... arguments) {
  return header.Parse(bytes.data(), static_cast<uint32_t>(bytes.size()), arguments...);
}

TEST(PesHeader, FollowsItsStreamIdAndFlags) {
  // `strict` and `lenient` are the results of Parse with true and false. A header with flags takes
  // 9 bytes plus the count in its ninth byte: 800001 gives 10. Stream ids without flags, such as
  // BF, end after 6. Where a marker bit of the PTS is wrong, the lenient call keeps the header
  // size of 14 but reports no PTS.
  const struct {
    const char* bytes;
    bool strict;
    bool lenient;
    uint32_t header_size;
    uint8_t sub_stream_id;
  } kCases[] = {
      {"000001BD 0005 800001 FF 81", true, true, 10, 0x81},
      {"000001BD 0005 800001 FF", true, true, 10, 0},
      {"000001BD 0003 800000 47", true, true, 9, 0},  // the byte is not the packet's
      {"000001BF 0002 0102", true, true, 6, 1},
      {"000001BE 0002 FFFF", true, true, 6, 0},
      {"000001BC 0002 E1FF", true, true, 6, 0},
      {"000001F0 0002 1122", true, true, 6, 0},
      {"000001F8 0002 1122", true, true, 6, 0},
      {"000001E0 0000 804000", true, true, 9, 0},               // the forbidden PTS_DTS_flags
      {"000001E0 0000 0F0000", false, true, 9, 0},              // no '10'
      {"000001E0 0000 808005 2100000001", false, true, 14, 0},  // a marker bit is 0
      {"000001FF 0002 800000", false, false, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bytes);
    PSPesPacket header;
    EXPECT_EQ(Parse(header, Hex(c.bytes), true), c.strict);
    ASSERT_EQ(Parse(header, Hex(c.bytes), false), c.lenient);
    if (!c.lenient) continue;
    EXPECT_EQ(header.IsValid(), header.stream_id != kPaddingStreamId && header.stream_id != kProgramStreamMapId);
    EXPECT_EQ(header.GetHeaderSize(), c.header_size);
    EXPECT_EQ(header.sub_stream_id, c.sub_stream_id);
    EXPECT_FALSE(header.HasPTS());
  }
}

TEST(ProgramStreamHeaders, ReadTheirFieldsAndFailWhenCutShort) {
  Bytes system_bytes = Hex("000001BB 007E 80C4E1 06 E1 7F");
  // The length 0x7E is 6 fixed bytes and 40 entries of 3 bytes. Only 32 entries are kept, so the
  // last id is 0xC0 + 31 = 0xDF, while parsing still needs the bytes of all 40.
  for (uint8_t id = 0xC0; id < 0xC0 + 40; ++id) test::Append(system_bytes, Bytes{id, 0xC0, 0x20});
  PSPesPacket packet;
  PSPackHeader pack;
  PSHdrSysPack system;
  // Tries each length from 0 to the full one; just the full one may succeed. An input cut inside a
  // header thus never passes as a shorter header.
  const auto expect_whole = [](auto& header, const Bytes& bytes, auto... arguments) {
    for (size_t size = 0; size <= bytes.size(); ++size) {
      EXPECT_EQ(Parse(header, Bytes(bytes.begin(), bytes.begin() + size), arguments...), size == bytes.size()) << size;
    }
  };
  expect_whole(packet, Pes(0xE0, {}, 0x1FFFFFFFF, 0x123456789), false);
  // The last byte holds only reserved bits and a stuffing length of 0, and the header parses
  // without it.
  expect_whole(pack, Bytes(kPack.begin(), kPack.end() - 1));
  expect_whole(system, system_bytes);

  EXPECT_EQ(packet.GetPTS(), 0x1FFFFFFFFU);
  EXPECT_EQ(packet.GetDTS(), 0x123456789U);
  EXPECT_EQ(pack.system_clock_reference_base, 0x1FFFFFFFFU);
  EXPECT_EQ(pack.system_clock_reference_extension, 299);
  EXPECT_EQ(pack.program_mux_rate * 400, 10'080'000U);
  EXPECT_EQ(system.bit_rate, 10'080'000U);
  EXPECT_EQ(system.audio_bound, 1);
  EXPECT_EQ(system.video_bound, 1);
  EXPECT_EQ(system.stream_count, 32);
  EXPECT_EQ(system.stream_ids[31], 0xDF);
}

TEST(ProgramStream, EndsUnboundedPacketsAtTheNextPacketOrPackWhereverTheInputIsCut) {
  // The payload ends with 000001BA, but the bytes behind it lack the marker bits of a pack header.
  // It must stay payload and not end the packet.
  const Bytes video = Join({Hex("000001B3"), Bytes(60, 7), Hex("000001BA 21 00000100 0000")});
  const Bytes packet = Unbounded(Pes(0xE0, video, 1));
  const Bytes bytes = Join({packet, packet, kPack, packet, Pes(0xC0, Hex("0102"))});
  for (size_t chunk_size = 1; chunk_size < bytes.size(); ++chunk_size) {
    auto tracks = test::Demultiplex<test::ProgramProcessor>(bytes, chunk_size);
    ASSERT_EQ(tracks[0xE000].payload, Join({video, video, video})) << chunk_size;
    ASSERT_EQ(tracks[0xC000].payload, Hex("0102")) << chunk_size;
  }
}

TEST(ProgramStream, NeitherDeliversALongHeaderNorMissesTheSubStreamIdBehindIt) {
  const Bytes stuffing(200, 0xFF);
  // 0xCD is 205: 3 bytes of flags and length, 200 of stuffing and 2 of payload. With small pieces
  // the sub-stream id arrives long after the packet's start, so the track can't be chosen before
  // the whole header has passed.
  const Bytes bytes = Join({Hex("000001C0 00CD 8000C8"), stuffing, Hex("0102"),  //
                            Hex("000001BD 00CD 8000C8"), stuffing, Hex("8003"),  //
                            Hex("000001BD 00CD 8000C8"), stuffing, Hex("8104")});
  for (const size_t chunk_size : kChunkSizes) {
    auto tracks = test::Demultiplex<test::ProgramProcessor>(bytes, chunk_size);
    EXPECT_EQ(tracks.size(), 3U) << chunk_size;
    EXPECT_EQ(tracks[0xC000].payload, Hex("0102")) << chunk_size;
    EXPECT_EQ(tracks[0xBD80].payload, Hex("8003")) << chunk_size;
    EXPECT_EQ(tracks[0xBD81].payload, Hex("8104")) << chunk_size;
  }
}

TEST(ProgramStream, SendsAllOfPrivateStream2ToAStreamWithoutSubStreamId) {
  test::ProgramProcessor processor;
  // The last argument turns the sub-stream id off. Otherwise the first payload bytes, 00 and 01,
  // would be taken for ids and the two packets would not share one track.
  processor.GetStream().AddDetectedStream(SPL::AllocateRegistered<PSPESStream>(StreamIdentifier(0, 0xBF, 0, 0, false)));
  test::Pusher(processor).Push(Join({Hex("000001BF 0002 00AA 000001BF 0002 01BB"), test::Tail()}));
  EXPECT_EQ(processor.GetStream().tracks[0xBF00].payload, Hex("00AA01BB"));
}

TEST(ProgramStream, TakesBytesThatAreOfferedTwiceOnlyOnce) {
  const Bytes payload = test::RandomBytes(100);
  const Bytes bytes = Join({Pes(0xC0, payload), Pes(0xC1, payload)});
  test::ProgramProcessor processor;
  // The first argument of Process is the position in the stream. Bytes 10 to 50 repeat what was
  // taken, 20 to 70 overlap it by 40, and the last piece runs over the packet border at 109. The
  // offset still counts all the bytes offered, repeated ones included.
  for (const auto& [from, to] : {std::pair{0, 60}, {10, 50}, {20, 70}, {65, 218}}) {
    processor.Process(from, bytes.data() + from, to - from, false, false);
    EXPECT_EQ(processor.GetOffset(), static_cast<uint32_t>(to - from));
  }
  EXPECT_EQ(processor.GetStream().tracks[0xC000].payload, payload);
  EXPECT_EQ(processor.GetStream().tracks[0xC100].payload, payload);
}

TEST(ProgramStream, PassesOverTheRestOfAPacketWhoseDetectorIsReleased) {
  // The decoy is a complete packet inside another's payload. If the rest of the outer packet were
  // searched for start codes after the release, a second track would appear.
  const Bytes decoy = Pes(0xC1, Bytes(50, 1));
  const Bytes first = Pes(0xC0, Join({Bytes(50, 2), decoy}));
  test::ProgramProcessor processor;
  auto& container = processor.GetStream();
  test::Pusher pusher(processor);
  // 40 bytes end inside the payload, so the packet is still open when its detector goes.
  pusher.Push(test::ByteSpan(first).first(40));
  container.CreateDetectedStreams();
  container.tracks.clear();
  pusher.Push(Join({Bytes(first.begin() + 40, first.end()), Pes(0xC0, Bytes(50, 3))}));
  EXPECT_EQ(container.tracks.size(), 1U);
  EXPECT_EQ(container.tracks[0xC000].payload, Bytes(50, 3));

  // Releasing a stream must also remove it from its container, both as the current stream and from
  // the list, or a dangling pointer would remain.
  container.GetCurrentStream()->Release();
  EXPECT_EQ(container.GetCurrentStream(), nullptr);
  EXPECT_TRUE(container.GetStreams().empty());
}

TEST(PesProbe, WantsSeventeenPacketsInAnUnbrokenRun) {
  const auto run = [](size_t count, const Bytes& packet) { return Join(std::vector<Bytes>(count, packet)); };
  const Bytes audio = Pes(0xC0, Bytes(50, 1), 1);
  const auto video = [&](size_t slices) { return Unbounded(Pes(0xE0, run(slices, Hex("00000101 5555")), 1)); };
  // One stray byte or a padding packet at the front spoils the run, even with 20 good packets
  // behind it. Packets without a length are searched for their end past slice start codes: 10
  // slices, 60 bytes, are accepted and 40 slices, 240 bytes, are too far.
  const std::pair<Bytes, bool> kCases[] = {
      {run(17, audio), true},
      {run(16, audio), false},
      {Join({run(8, audio), Hex("00"), run(20, audio)}), false},
      {Join({Hex("000001BE 0001 FF"), run(20, audio)}), false},
      {run(20, video(10)), true},
      {run(20, video(40)), false},
  };
  for (const auto& [bytes, expected] : kCases) {
    const auto size = static_cast<uint32_t>(bytes.size());
    // The same bytes contain no pack header, so they must not pass for a program stream.
    EXPECT_EQ(DetectPES::DetectPESStream(bytes.data(), size), expected) << size;
    EXPECT_FALSE(DetectPES::DetectProgramStream(bytes.data(), size)) << size;
  }
}

}  // namespace
}  // namespace SPL_PS
