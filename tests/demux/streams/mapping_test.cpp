// Outputs that the host routes itself.
#include <functional>

#include "demux/support/media.h"
#include "spl/support/containers.h"
#include "spl/ts/packet.h"
#include "support/transport.h"

namespace test {
namespace {

using namespace DMX;
using enum StreamIdContent;

// Maps PIDs or stream ids to recording pins, pushes input through the host and compares what the
// pins got with ffmpeg's extraction or with bytes built by hand. The first accepted map or the
// input settles which kinds of map are taken, so tests that go through several cases call
// ResetParser before each. Maps outlive Finish and Rewind, which lets a test push again to the
// same pins. The pins and the unserved_mappings counter gather over pushes and have to be cleared
// between cases.
class Mapping : public testing::Test {
 protected:
  Mapping() { host_.core().ResetParser(); }

  // Checks for success itself and returns the handle without touching last_, unlike the two
  // helpers below.
  MappingHandle MapPid(RecordingPin& pin, uint32_t pid, PidContent content, OutputType type = OutputType::kNone,
                       uint32_t data_offset = 0) {
    MappingHandle handle = 0;
    EXPECT_EQ(host_.core().MapPID(&pin, pid, 1, content, StreamCategory::kOther, type, &handle, data_offset), S_OK);
    return handle;
  }

  // Leaves the result to the caller, for maps that are expected to be refused.
  HRESULT TryMapPid(RecordingPin& pin, uint32_t pid, PidContent content) {
    return host_.core().MapPID(&pin, pid, 1, content, StreamCategory::kOther, OutputType::kNone, &last_, 0);
  }

  // The handle goes to last_, so a second map overwrites the first one's. A test that unmaps the
  // earlier of two has to save its handle in between.
  HRESULT MapId(RecordingPin& pin, uint32_t id, StreamIdContent content, uint8_t sub_id = 0, int32_t offset = 0) {
    return host_.core().MapStreamId(&pin, id, content, sub_id, offset, StreamCategory::kOther, &last_);
  }

  // The default block is 7 * 188 bytes, so an undamaged transport stream arrives in whole packets.
  // Packets of 192 bytes, and blocks of other sizes, run across block borders.
  void PushAll(ByteSpan input, size_t block_size = 1'316) {
    host_.Push(input, block_size);
    host_.Finish();
  }

  // Members are destroyed in reverse order, so the host goes before the pins whose addresses its
  // maps were given. Keep the pins declared first.
  RecordingPin a_, b_, c_;
  RecordingHost host_{WithoutTimeProcessing()};
  MappingHandle last_ = 0;
};

TEST_F(Mapping, APidAsPacketsPayloadsAndElementaryStreamAtOnce) {
  const std::string path = Clip("192.ts", "-map 0 -map 1 -c:v mpeg2video -c:a mp2 -mpegts_m2ts_mode 1 -f mpegts");
  const Bytes input = ReadFile(path);
  Bytes packets;
  Bytes payloads;
  ForEachChunk(input, 192, [&](ByteSpan chunk) {
    // Each 192-byte chunk has four bytes in front of the packet proper, which no output is
    // expected to contain.
    const ByteSpan packet = chunk.subspan(4);
    // The PID is the low 13 bits of the second and third byte: 0x51 0x00 gives 0x5100, and masked
    // 0x1100, which is 4352.
    if (((packet[1] << 8 | packet[2]) & 0x1FFF) != 4352) return;
    Append(packets, packet);
    // Flag 0x20 announces an adaptation field, whose length byte does not count itself. With a
    // length of 7 the payload begins at 5 + 7 = 12, and with 183 it begins at 188 and is empty.
    Append(payloads, packet.subspan(packet[3] & 0x20 ? 5 + packet[4] : 4));
  });
  MapPid(a_, 4352, PidContent::kPackets, OutputType::kSpliceInfo);
  MapPid(b_, 4352, PidContent::kPayload);
  MapPid(c_, 4352, PidContent::kElementaryStream);
  PushAll(input);
  EXPECT_TRUE(SameBytes(a_.bytes, packets));
  EXPECT_TRUE(SameBytes(b_.bytes, payloads));
  EXPECT_TRUE(SameBytes(c_.bytes, StreamBytes(path, "a:0")));
  EXPECT_EQ(c_.Times(), ProbedTimes(path, "a:0", "pts"));
  // Raw payloads carry no time: there are as many units as in the elementary stream, each at 0.
  EXPECT_EQ(b_.Times(), std::vector<int64_t>(c_.Times().size(), 0));
  EXPECT_TRUE(host_.pins.empty());
}

TEST_F(Mapping, AndUnmappingLeavesTheOtherOutputsWhole) {
  // In the first round this is 0, and in the second it is the last handle of the first round, from
  // before ResetParser. Unmapping with either must do no harm to a_.
  MappingHandle audio = 0;  // stale at the start of each round
  for (const std::string format : {"mpegts", "vob"}) {
    const auto map = [&](RecordingPin& pin, bool video) {
      if (format == "mpegts") return MapPid(pin, video ? 256 : 257, PidContent::kElementaryStream);
      MapId(pin, video ? 0xE0 : 0xC0, kProgramElementaryStream);
      return last_;
    };
    host_.core().ResetParser();
    a_.Clear();
    b_.Clear();
    map(a_, true);
    ForEachChunk(ReadFile(PlainClip(format)), 5'000, [&](ByteSpan block) {
      // UnmapPID takes the handle in both rounds, although in the "vob" round it comes from
      // MapStreamId.
      host_.core().UnmapPID(&b_, audio, 257);
      audio = map(b_, false);
      host_.Push(block);
    });
    host_.Finish();
    EXPECT_TRUE(SameBytes(a_.bytes, StreamBytes(PlainClip(format), "v:0"))) << format;
    // b_ is unmapped and mapped again at each block of 5,000 bytes and may lose data there, so
    // only a_ is compared in full.
    EXPECT_FALSE(b_.bytes.empty());
  }
}

// The host's map holds, whatever the PMT lists: a PID that a new version leaves out and a later one lists again.
TEST_F(Mapping, OfAPidThatThePmtDropsAndListsAgainHolds) {
  // Each segment lasts three seconds and starts where the one before it ends. Starts of 0, 3 and 6
  // give table versions 0, 1 and 2, so each join brings a new version of the PMT.
  const auto segment = [](int start, bool audio) {
    return std::string("-f lavfi -i testsrc2=s=176x144:r=25 -f lavfi -i sine=r=48000 -ac 2 -t 3 -map 0 ") +
           (audio ? "-map 1 -c:a mp2 -streamid 1:257 " : "") + "-c:v mpeg2video -streamid 0:256 -output_ts_offset " +
           std::to_string(start) + " -tables_version " + std::to_string(start / 3) + " -f mpegts";
  };
  const std::string first = Ffmpeg("first.ts", segment(0, true));
  const std::string third = Ffmpeg("third.ts", segment(6, true));
  const Bytes input = Join({ReadFile(first), ReadFile(Ffmpeg("second.ts", segment(3, false))), ReadFile(third)});
  MapPid(a_, 257, PidContent::kElementaryStream, OutputType::kMpegAudio);
  PushAll(input);
  EXPECT_TRUE(SameBytes(a_.bytes, Join({StreamBytes(first, "a:0"), StreamBytes(third, "a:0")})));
}

TEST_F(Mapping, SectionsDoNotMoveTheTimesOfTheirNeighbours) {
  host_.settings.m_bPtsDtsProcessing = true;
  MapPid(a_, 256, PidContent::kElementaryStream);
  PushAll(ReadFile(PlainClip("mpegts")));
  const std::vector<int64_t> alone = a_.Times();
  a_.Clear();
  // The map of a_ stays over the rewind, so the second run differs from the first only by the
  // sections of PID 0.
  host_.Rewind();
  MapPid(b_, 0, PidContent::kSections);
  PushAll(ReadFile(PlainClip("mpegts")));
  EXPECT_EQ(a_.Times(), alone);
}

/// Sections back to back, with a pointer_field wherever one starts.
Bytes PackSections(const std::vector<Bytes>& sections) {
  const Bytes all = Join(sections);
  // Holds the offset of each section and, as the last element, the total size: sizes 100 and 82
  // give {0, 100, 182}. That end mark makes lower_bound below find an element for each offset in
  // the loop.
  std::set<size_t> starts = {0};
  for (const Bytes& section : sections) starts.insert(*starts.rbegin() + section.size());
  Bytes packets;
  for (size_t offset = 0; offset < all.size();) {
    const size_t next = *starts.lower_bound(offset);
    // The pointer_field takes one of the 184 payload bytes, so a section starts here only if its
    // first byte falls in the other 183. The end mark is no start.
    const bool unit_start = next < all.size() && next - offset < 183;
    Bytes payload = unit_start ? Bytes{static_cast<uint8_t>(next - offset)} : Bytes{};
    // Without a pointer_field the packet must stop before the next start. If that is exactly 183
    // bytes away, the payload is left one byte short and the section opens the next packet with a
    // pointer of 0.
    const size_t size = std::min(unit_start ? 183 : std::min<size_t>(184, next - offset), all.size() - offset);
    Append(payload, ByteSpan(all).subspan(offset, size));
    offset += size;
    // Only the last payload is filled up with stuffing bytes of 0xFF.
    if (offset == all.size()) payload.resize(184, 0xFF);
    Append(packets, Packet({300, static_cast<uint8_t>(packets.size() / 188 % 16), unit_start}, payload));
  }
  return packets;
}

std::vector<Bytes> Sections(std::initializer_list<size_t> sizes) {
  std::vector<Bytes> sections;
  // The 12 bytes are what a long section adds to its body: 8 of header and 4 of CRC. Sizes below
  // 12 would wrap around. Passing the size on to RandomBytes as well makes sections of equal size
  // equal, so a test can build an expected one anew.
  for (const size_t size : sizes) sections.push_back(LongSection({.table_id = 0xFC}, RandomBytes(size - 12, size)));
  return sections;
}

TEST_F(Mapping, SectionsComeOutHoweverTheyLieInThePackets) {
  // The third and the fourth have their length in the next packet.
  const std::vector<Bytes> sections = Sections({100, 82, 182, 500, 20, 20, 300});
  host_.settings.m_scte35_pts_adjustment_mode = PUSH::QConfig::SCTE35PtsAdjustmentMode::kNone;
  MapPid(a_, 300, PidContent::kSections);
  MapPid(b_, 300, PidContent::kElementaryStream, OutputType::kSpliceInfo);
  PushAll(PackSections(sections));

  // A section may come out in several units. One with sync_point opens a new section, and the
  // others are appended to the section under way.
  std::vector<Bytes> pieced;
  for (const RecordingPin::Unit& unit : a_.units)
    Append(unit.sync_point ? pieced.emplace_back() : pieced.back(), a_.BytesOf(unit));
  EXPECT_EQ(pieced, sections);
  ASSERT_EQ(b_.units.size(), sections.size());
  // As splice information each section is one unit, with a zero byte in front as if it were a
  // pointer_field.
  for (size_t i = 0; i < sections.size(); ++i)
    EXPECT_TRUE(SameBytes(b_.BytesOf(b_.units[i]), Join({{0}, sections[i]})));

  // A splice section alone in its packet keeps its stuffing.
  host_.Rewind();
  PushAll(PackSections(Sections({40})));
  // The unit is the whole payload: 1 byte of pointer_field, 40 of section and 143 of stuffing.
  EXPECT_EQ(b_.units.back().size, 184u);
}

TEST_F(Mapping, APointerBeyondThePayloadEndsTheSectionUnderWay) {
  Bytes input = PackSections(Sections({200, 400, 30}));
  // This is the pointer_field of the second packet, which was 17. Only 183 bytes follow it, so 184
  // points past the end. The first section is cut after the 183 bytes from the first packet, and
  // the start of the second is lost. The third packet starts nothing, so output resumes at the
  // 30-byte section in the fourth.
  input[188 + 4] = 184;
  MapPid(a_, 300, PidContent::kSections);
  PushAll(input);
  ASSERT_EQ(a_.units.size(), 2u);
  EXPECT_EQ(a_.units[0].size, 183u);
  EXPECT_TRUE(a_.units[1].discontinuity);
  EXPECT_TRUE(SameBytes(a_.BytesOf(a_.units[1]), Sections({30})[0]));
}

TEST_F(Mapping, ADataOffsetIsCutAlsoWhenItRunsOnIntoTheNextPacket) {
  const Bytes payload = RandomBytes(500);
  // The offset of 200 is more than one packet's payload, and it applies to each PES packet anew.
  // The first PES has just 200 bytes and yields nothing, and the second keeps 300 of its 500.
  MapPid(a_, 300, PidContent::kElementaryStream, OutputType::kNone, 200);
  PushAll(Multiplex().AddPes(300, Pes(0xBD, Bytes(200, 1), 45)).AddPes(300, Pes(0xBD, payload, 90)).bytes());
  EXPECT_TRUE(SameBytes(a_.bytes, ByteSpan(payload).subspan(200)));
  // A PTS of 90 ticks at 90 kHz is one millisecond, or 10,000 units of 100 ns.
  EXPECT_EQ(a_.Times(), std::vector<int64_t>{10'000});
}

TEST_F(Mapping, StreamIdsOfEachKindOfInput) {
  const std::string dvd = Clip("ac3.vob", "-map 0 -map 1 -c:v mpeg2video -c:a ac3");
  const std::string system = PlainClip("vcd");
  const auto bare = [](const char* name, const char* codec) { return ReadFile(Clip(name, codec)); };
  const Bytes mpeg2 = bare("v.m2v", "-map 0");
  const Bytes h264 = bare("v.h264", "-map 0");
  const Bytes mpeg4 = bare("v.bin", "-map 0 -f m4v");
  // The offset counts from the start of the PES payload and includes the sub-id byte: 80 01 02 03
  // with an offset of 2 leaves 02 03. PES content disregards both sub_id and offset, as the odd 7
  // and 9 show, and for 0xBD it passes on every substream, sub-id byte included.
  const struct {
    StreamIdContent content;
    uint8_t id, sub_id;
    int32_t offset;
    Bytes input, expected;
  } kCases[] = {
      {kProgramElementaryStream, 0xBD, 0x80, 4, ReadFile(dvd), StreamBytes(dvd, "a:0")},
      {kProgramPes, 0xE0, 7, 9, ReadFile(dvd), StreamBytes(dvd, "v:0")},
      {kProgramPes, 0xBD, 0, 0, Join({Pes(0xBD, Hex("8001")), Pes(0xBD, Hex("2002"))}), Hex("8001 2002")},
      {kSystemElementaryStream, 0xC0, 0, 0, ReadFile(system), StreamBytes(system, "a:0")},
      {kSystemElementaryStream, 0xBD, 0x80, 2, Hex("000001BD 0005 0F 8001 0203"), Hex("0203")},
      {kPvaElementaryStream, 1, 0, 2, PvaPacket(1, 0, 0, Hex("01020304")), Hex("0304")},
      {kMpegVideoOnly, 0, 0, 0, mpeg2, mpeg2},
      {kH264Only, 0, 0, 0, h264, h264},
      {kMpeg4VideoOnly, 0, 0, 0, mpeg4, mpeg4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(&c - kCases);
    host_.core().ResetParser();
    a_.Clear();
    ASSERT_EQ(MapId(a_, c.id, c.content, c.sub_id, c.offset), S_OK);
    PushAll(c.input);
    EXPECT_TRUE(SameBytes(a_.bytes, c.expected));
    host_.core().UnmapStreamId(&a_, last_);
    // The same input again must add nothing to the unmapped pin, nor make the host create a pin of
    // its own for the stream.
    PushAll(c.input);
    EXPECT_EQ(a_.bytes.size(), c.expected.size());
    EXPECT_TRUE(host_.pins.empty());
  }
}

TEST_F(Mapping, AStreamIdMappedTwiceFeedsBothUntilOneIsUnmapped) {
  const std::string dvd = Clip("ac3.vob", "-map 0 -map 1 -c:v mpeg2video -c:a ac3");
  const std::string system = PlainClip("vcd");
  const struct {
    StreamIdContent content;
    uint8_t id, sub_id;
    int32_t offset;
    std::string path;
    const char* stream;
  } kCases[] = {
      {kProgramPes, 0xE0, 0, 0, dvd, "v:0"},
      {kProgramElementaryStream, 0xBD, 0x80, 4, dvd, "a:0"},
      {kSystemElementaryStream, 0xC0, 0, 0, system, "a:0"},
      {kMpegVideoOnly, 0xE0, 0, 0, Clip("v.m2v", "-map 0"), "v:0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(&c - kCases);
    host_.core().ResetParser();
    a_.Clear();
    b_.Clear();
    ASSERT_EQ(MapId(a_, c.id, c.content, c.sub_id, c.offset), S_OK);
    ASSERT_EQ(MapId(b_, c.id, c.content, c.sub_id, c.offset), S_OK);
    const Bytes input = ReadFile(c.path);
    host_.Push(ByteSpan(input).first(input.size() / 2));
    // last_ is the handle of b_, which was mapped second, so a_ alone gets the second half.
    host_.core().UnmapStreamId(&b_, last_);
    host_.Push(ByteSpan(input).subspan(input.size() / 2));
    host_.Finish();
    const Bytes expected = StreamBytes(c.path, c.stream);
    EXPECT_TRUE(SameBytes(a_.bytes, expected));
    EXPECT_FALSE(b_.bytes.empty());
    // What b_ got must be a prefix of what a_ got. The min keeps first() within bounds if b_
    // should hold more, and the comparison then fails instead.
    EXPECT_TRUE(SameBytes(b_.bytes, ByteSpan(a_.bytes).first(std::min(b_.bytes.size(), a_.bytes.size()))));
  }
  // The last mapping to go gives the identifier back to the rest of the input.
  host_.core().ResetParser();
  a_.Clear();
  b_.Clear();
  MapId(a_, 0xC0, kProgramPes);
  // Saved because the next MapId overwrites last_, and each pin is unmapped with its own handle.
  const MappingHandle first = last_;
  MapId(b_, 0xC0, kProgramPes);
  PushAll(Pes(0xC0, Hex("01")));
  host_.core().UnmapStreamId(&a_, first);
  host_.core().UnmapStreamId(&b_, last_);
  MapId(c_, 0xC0, kProgramPes);
  PushAll(Pes(0xC0, Hex("02")));
  EXPECT_EQ(a_.bytes, Hex("01"));
  EXPECT_EQ(b_.bytes, Hex("01"));
  EXPECT_EQ(c_.bytes, Hex("02"));
}

TEST_F(Mapping, EveryContentOfAPacketisedStreamServesProgramAndSystemStreamsAlike) {
  const std::string dvd = Clip("ac3.vob", "-map 0 -map 1 -c:v mpeg2video -c:a ac3");
  const std::string system = PlainClip("vcd");
  // The contents are crossed on purpose: program stream content on a system stream, and system
  // stream content on a program stream. PES content is tried on both.
  for (const auto& [path, content] : {std::pair(system, kProgramElementaryStream),
                                      {system, kProgramPes},
                                      {dvd, kSystemElementaryStream},
                                      {dvd, kProgramPes}}) {
    SCOPED_TRACE(path + " " + std::to_string(static_cast<int>(content)));
    for (const bool known : {false, true}) {
      host_.core().ResetParser();
      a_.Clear();
      b_.Clear();
      // Known: the first mapping has seen the input's kind before this one comes.
      if (known) {
        ASSERT_EQ(MapId(b_, 0xC0, content), S_OK);
        // There is no Finish here, so the new map joins a running input. It must deliver only the
        // second pass of the clip, one copy of the video.
        host_.Push(ReadFile(path));
      }
      ASSERT_EQ(MapId(a_, 0xE0, content), S_OK);
      PushAll(ReadFile(path));
      EXPECT_TRUE(SameBytes(a_.bytes, StreamBytes(path, "v:0"))) << known;
    }
  }
}

TEST_F(Mapping, MapsMadeBeforeAnInputThatCannotServeThemAreEndedAndTold) {
  const Bytes transport = ReadFile(PlainClip("mpegts"));
  const Bytes program = ReadFile(PlainClip("vob"));
  const Bytes mpeg2 = ReadFile(Clip("v.m2v", "-map 0"));
  const struct {
    StreamIdContent content;
    const Bytes& input;
  } kCases[] = {
      {kProgramElementaryStream, transport},
      {kSystemElementaryStream, transport},
      {kPvaElementaryStream, program},
      {kMpegVideoOnly, program},
      {kH264Only, mpeg2},
      {kProgramPes, mpeg2},
      {kProgramPes, transport},
  };
  // PIDs mapped before anything but a transport stream are ended and told, as are stream ids before an input of
  // another kind.
  const Bytes system = ReadFile(PlainClip("vcd"));
  for (const Bytes* input : {&program, &system, &mpeg2}) {
    SCOPED_TRACE(input->size());
    host_.core().ResetParser();
    host_.unserved_mappings = 0;
    a_.Clear();
    MapPid(a_, 0xE0, PidContent::kElementaryStream);
    MapPid(a_, 0, PidContent::kPackets);
    PushAll(*input);
    EXPECT_TRUE(a_.bytes.empty());
    // Two maps end but the count is 1: the host is told once for all of them together.
    EXPECT_EQ(host_.unserved_mappings, 1);
  }
  for (const auto& c : kCases) {
    SCOPED_TRACE(&c - kCases);
    host_.core().ResetParser();
    host_.unserved_mappings = 0;
    a_.Clear();
    ASSERT_EQ(MapId(a_, 0xE0, c.content), S_OK);
    PushAll(c.input);
    EXPECT_TRUE(a_.bytes.empty());
    EXPECT_EQ(host_.unserved_mappings, 1);
  }
  // The input's kind is known from then on: what it serves can be mapped, and the rest is refused.
  EXPECT_EQ(MapId(b_, 0xE0, kProgramPes), E_FAIL);
  host_.Rewind();
  MapPid(b_, 256, PidContent::kElementaryStream);
  PushAll(transport);
  EXPECT_TRUE(SameBytes(b_.bytes, StreamBytes(PlainClip("mpegts"), "v:0")));
}

/// The transport stream with the headers of the packets that `damage` picks spoilt by it.
Bytes WithHeaders(ByteSpan stream, const std::function<bool(size_t, ByteSpan)>& picks,
                  const std::function<void(size_t, uint8_t*)>& damage) {
  Bytes damaged(stream.begin(), stream.end());
  // A rest shorter than a packet is copied unchanged. Packets are visited once each and in order,
  // on which a predicate that counts its calls may rely.
  for (size_t at = 0, index = 0; at + SPL_TS::kPacketSize <= damaged.size(); at += SPL_TS::kPacketSize, ++index) {
    if (picks(index, ByteSpan(damaged).subspan(at, SPL_TS::kPacketSize))) damage(index, &damaged[at]);
  }
  return damaged;
}

// At tune-in a tuner's first packets may be damaged: maps that the host made before them are not ended, and get the
// stream as ffmpeg reads it from the same bytes.
TEST_F(Mapping, PidsMappedBeforeADamagedStartOfATransportStreamAreServed) {
  const std::string path = PlainClip("mpegts");
  const Bytes clean = ReadFile(path);
  constexpr uint16_t kVideoPid = 256;
  const auto pid_of = [](ByteSpan packet) { return (packet[1] & 0x1F) << 8 | packet[2]; };
  // Five of the first 36 packets of video have an adaptation field longer than a packet, with the error flag clear.
  // Their payloads, which are lost, hold bytes 0x47 that are no sync bytes.
  size_t spoilt = 0;
  const Bytes long_fields = WithHeaders(
      clean,
      [&](size_t index, ByteSpan packet) {
        // The counter stands last so that it advances only for early video packets that do not
        // start a PES packet. Placed earlier, it would use up the five on packets that are not
        // picked.
        return index < 36 && pid_of(packet) == kVideoPid && !(packet[1] & 0x40) && ++spoilt <= 5;
      },
      [](size_t, uint8_t* packet) {
        packet[3] |= 0x20;
        // At most 183 bytes can follow the length byte in a packet, so 200 runs past its end.
        packet[4] = 200;
        for (const size_t offset : {30, 61, 99, 140, 171}) packet[offset] = SPL_TS::kSyncByte;
      });
  // The first 175 packets have headers at random, sync byte and all.
  const Bytes noise = RandomBytes(4 * 175, 3);
  const Bytes random_headers = WithHeaders(
      clean, [](size_t index, ByteSpan) { return index < 175; },
      [&](size_t index, uint8_t* packet) { std::copy_n(&noise[4 * index], 4, packet); });
  // With random headers nothing before packet 175 can be attributed to a PID, so the expected
  // video is that of the clip cut there, 32,900 bytes in. Blocks of 1,316 change from noise to
  // clean data exactly at a block border (25 * 1,316), whereas the first block of 65,536 holds
  // both.
  const Bytes remainder(clean.begin() + 175 * SPL_TS::kPacketSize, clean.end());
  const struct {
    const char* damage;
    const Bytes& input;
    bool declared;
    Bytes expected;
  } kCases[] = {
      {"adaptation fields too long", long_fields, false, StreamBytes(Store("damaged.ts", long_fields), "v:0")},
      {"adaptation fields too long, declared", long_fields, true, StreamBytes(Store("damaged.ts", long_fields), "v:0")},
      {"headers at random, declared", random_headers, true, StreamBytes(Store("rest.ts", remainder), "v:0")},
  };
  for (const auto& c : kCases) {
    for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
      SCOPED_TRACE(testing::Message() << c.damage << ", blocks of " << block_size);
      host_.core().Reset();
      host_.core().ResetParser();
      // Set in each round, also to false, so that no round depends on the one before.
      host_.core().SetValue(ValueId::kDeclaredTransport, c.declared);
      host_.unserved_mappings = 0;
      a_.Clear();
      MapPid(a_, kVideoPid, PidContent::kElementaryStream);
      PushAll(c.input, block_size);
      EXPECT_EQ(host_.unserved_mappings, 0);
      EXPECT_TRUE(SameBytes(a_.bytes, c.expected));
    }
  }
}

TEST_F(Mapping, RefusesWhatItCannotDo) {
  EXPECT_EQ(MapId(a_, 0xE0, kProgramElementaryStream, 0, -1), E_INVALIDARG);
  EXPECT_EQ(MapId(a_, 0xE0, kProgramStreamMap), E_INVALIDARG);
  EXPECT_EQ(MapId(a_, 0xE0, kProgramPackHeader), E_NOTIMPL);
  EXPECT_EQ(TryMapPid(a_, 256, PidContent{4}), E_INVALIDARG);
  // A PID has 13 bits, so 0x1FFF is the largest and this is one above it.
  EXPECT_EQ(TryMapPid(a_, 0x2000, PidContent::kPackets), E_INVALIDARG);
  // The refusals have fixed nothing: any kind of map may come first, and then the other kinds are refused.
  EXPECT_EQ(MapId(a_, 0xE0, kMpegVideoOnly), S_OK);
  EXPECT_EQ(TryMapPid(a_, 256, PidContent::kPackets), E_FAIL);
  EXPECT_EQ(MapId(a_, 0xE0, kProgramPes), E_FAIL);
  // The same call gave E_INVALIDARG above. Once a map has fixed the kind, a call of another kind
  // fails on that before its content is looked at.
  EXPECT_EQ(MapId(a_, 0xE0, kProgramStreamMap), E_FAIL);
  host_.core().ResetParser();
  EXPECT_EQ(TryMapPid(a_, 256, PidContent::kPackets), S_OK);
  EXPECT_EQ(MapId(a_, 0xE0, kProgramPes), E_FAIL);
}

TEST_F(Mapping, AMapAfterARefusedOneServesTheInput) {
  const std::string transport = PlainClip("mpegts");
  const std::string system = PlainClip("vcd");
  const std::string program = PlainClip("vob");
  // Functions, not results, because each refused call has to be made anew after the ResetParser of
  // its pair. They use a_ and the valid maps use b_, so the compared bytes can come only from the
  // valid map.
  const std::function<HRESULT()> kRefused[] = {
      [&] { return MapId(a_, 0xBC, kProgramStreamMap); },
      [&] { return MapId(a_, 0xBA, kProgramPackHeader); },
      [&] { return MapId(a_, 0xE0, kProgramElementaryStream, 0, -1); },
      [&] { return TryMapPid(a_, 256, PidContent{4}); },
      [&] { return TryMapPid(a_, 0x2000, PidContent::kPackets); },
  };
  const struct {
    std::string path;
    std::function<HRESULT()> map;
  } kValid[] = {
      {system, [&] { return MapId(b_, 0xE0, kProgramElementaryStream); }},
      {system, [&] { return MapId(b_, 0xE0, kSystemElementaryStream); }},
      {program, [&] { return MapId(b_, 0xE0, kProgramPes); }},
      {transport, [&] { return TryMapPid(b_, 256, PidContent::kElementaryStream); }},
  };
  for (const auto& refused : kRefused) {
    for (const auto& valid : kValid) {
      SCOPED_TRACE(testing::Message() << (&refused - kRefused) << " then " << (&valid - kValid));
      // The previous pair has fixed the kind by its map and its input, and without this the next
      // valid map could be refused for that reason.
      host_.core().ResetParser();
      host_.unserved_mappings = 0;
      b_.Clear();
      EXPECT_TRUE(FAILED(refused()));
      ASSERT_EQ(valid.map(), S_OK);
      PushAll(ReadFile(valid.path));
      EXPECT_TRUE(SameBytes(b_.bytes, StreamBytes(valid.path, "v:0")));
      EXPECT_EQ(host_.unserved_mappings, 0);
    }
  }
}

}  // namespace
}  // namespace test
