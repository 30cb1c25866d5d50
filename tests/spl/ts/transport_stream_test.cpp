#include <gtest/gtest.h>

#include "spl/h264/stream_descriptor.h"
#include "spl/ts/allocations.h"
#include "spl/ts/recorder.h"
#include "spl/ts/si_descriptors.h"
#include "spl/ts/stream_classification.h"
#include "support/tools.h"
#include "support/transport.h"

namespace test {
namespace {

using namespace SPL_TS;
using SPL::ESType;

constexpr uint16_t kPmtPid = 0x20;
constexpr uint16_t kPid = 0x100;

Multiplex Program(const std::vector<PmtElement>& elements = {{0x03, kPid}}) {
  Multiplex mux;
  return mux.AddSection(0, Pat({{1, kPmtPid}})).AddSection(kPmtPid, Pmt(1, kPid, elements));
}

Bytes Start(uint8_t counter, const std::string& text) { return Packet({kPid, counter, true}, Pes(0xC0, Ascii(text))); }
Bytes More(uint8_t counter, const std::string& text) { return Packet({kPid, counter}, Ascii(text)); }

Bytes With(Bytes packet, size_t offset, uint8_t bits) {
  packet[offset] |= bits;
  return packet;
}

/// A unit start whose PES header has `stream_id`, as a bit error may leave it.
Bytes StartAs(uint8_t stream_id, uint8_t counter, const std::string& text, std::optional<uint64_t> pts = 900'000) {
  Bytes pes = Pes(0xC0, Ascii(text), pts);
  pes[3] = stream_id;
  return Packet({kPid, counter, true}, pes);
}

/// A PES packet of "a" and then `inner`, in two packets, the second of which begins with `inner` and has no unit
/// start; and a packet of "c" behind them.
std::vector<Bytes> WithinStatedLength(uint8_t counter, const Bytes& inner, uint8_t next_counter) {
  Bytes payload = Ascii("a");
  Append(payload, inner);
  const Bytes pes = Pes(0xC0, payload);
  const size_t split = pes.size() - inner.size();
  return {Packet({kPid, counter, true}, ByteSpan(pes).first(split)),
          Packet({kPid, next_counter}, ByteSpan(pes).subspan(split)),
          Start(static_cast<uint8_t>(next_counter + 1), "c")};
}

/// A PES packet of 300 'a' bytes and stated length over three packets, its middle one lost, then the next PES packet
/// of `next`.
std::vector<Bytes> StatedLengthWithALoss(Bytes next) {
  const Bytes pes = Pes(0xC0, Ascii(std::string(300, 'a')));
  return {Packet({kPid, 3, true}, ByteSpan(pes).first(100)), Packet({kPid, 5}, ByteSpan(pes).subspan(200)),
          std::move(next), Start(7, "e")};
}

std::string Text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

/// The packet with the marker bits before its PES header's flags spoilt.
Bytes WithBrokenMarker(Bytes packet) {
  const auto header = std::ranges::search(packet, Hex("000001")).begin();
  header[6] |= 0x40;
  return packet;
}

/// The packet with a bit of its PES header's packet_start_code_prefix flipped.
Bytes WithSpoiltPrefix(Bytes packet) {
  const auto header = std::ranges::search(packet, Hex("000001")).begin();
  header[1] ^= 0x08;
  return packet;
}

/// The packet with its payload_unit_start_indicator cleared by a bit error.
Bytes WithoutUnitStart(Bytes packet) {
  packet[1] &= 0xBF;
  return packet;
}

/// A packet that continues the PES packet under way, with payload_unit_start_indicator set by a bit error.
Bytes StrayStart(uint8_t counter, ByteSpan payload) { return With(Packet({kPid, counter}, payload), 1, 0x40); }

std::string TwoPrograms() {
  return Ffmpeg("two.ts",
                "-f lavfi -i testsrc2=s=176x144:d=2 -f lavfi -i sine=d=2:r=48000 -map 0 -map 1 -map 0 -map 1 "
                "-c:v:0 mpeg2video -c:a:0 mp2 -c:v:1 libx264 -c:a:1 ac3 -program title=First:program_num=7:st=0:st=1 "
                "-program title=Second:program_num=9:st=2:st=3");
}

TEST(TransportStream, FindsTheProgramsThatFfprobeFinds) {
  TransportRig rig;
  const RecordingStream& stream = rig.Push(ReadFile(TwoPrograms()));
  const auto programs = Ffprobe(TwoPrograms(), "-show_programs");
  ASSERT_EQ(stream.GetPMTs().size(), programs.size());
  for (size_t i = 0; i < programs.size(); ++i) {
    const auto number = static_cast<uint16_t>(programs[i].Number("program_num"));
    const TSTablePMT& pmt = stream.GetPMTs().at(number);
    EXPECT_EQ(pmt.PID, programs[i].Number("pmt_pid"));
    EXPECT_EQ(pmt.PCR_PID, programs[i].Number("pcr_pid"));

    std::vector<int64_t> expected_pids;
    std::vector<int64_t> pids;
    for (const Record& es : Ffprobe(TwoPrograms(), "-show_streams -select_streams p:" + std::to_string(number))) {
      expected_pids.push_back(es.Number("id"));
    }
    for (const TSStreamPIDBase* pid_stream : stream.GetPIDStreams()) {
      if (pid_stream->GetProgramNumber() == number) pids.push_back(pid_stream->GetPID());
    }
    EXPECT_EQ(pids, expected_pids);

    const auto& service = stream.GetLastSDT().entries.at(i);
    TSTableSDT_Descriptors names;
    EXPECT_TRUE(names.Parse(service.descriptors));
    EXPECT_EQ(service.service_id, number);
    EXPECT_EQ(names.service_name, programs[i].Text("TAG:service_name"));
    EXPECT_EQ(names.provider_name, programs[i].Text("TAG:service_provider"));
  }
}

TEST(TransportStream, DetectsEachPidsCodec) {
  TransportRig<TSTransportStream> rig;
  TSTransportStream& stream = rig.Push(Program().bytes());
  EXPECT_TRUE(stream.IsDetected(false));
  EXPECT_FALSE(stream.IsDetectionComplete(false));
  stream.Release();

  ASSERT_TRUE(rig.Push(ReadFile(TwoPrograms())).IsDetectionComplete(false));
  stream.CreateDetectedStreams();
  std::vector<const SPL::BaseStreamDescriptor*> found;
  for (TSStreamPIDBase* pid_stream : stream.GetPIDStreams()) {
    const SPL_PS::PSPESStream* es =
        static_cast<TSStreamPID*>(pid_stream)->GetStream().FindStream(pid_stream->GetIdentifier());
    ASSERT_TRUE(es && es->GetDescriptor() && es->GetDescriptor()->IsValid()) << pid_stream->GetPID();
    found.push_back(es->GetDescriptor());
  }
  ASSERT_EQ(found.size(), 4u);
  EXPECT_TRUE(dynamic_cast<const SPL_H264::H264StreamDescriptor*>(found[2]));
}

TEST(TransportStream, DeliversEachPayloadOnceAndMarksWhatIsMissing) {
  // MPEG-2 video that a packet cuts at a slice: its stream_id would be none, and its marker bits do not hold.
  const std::string kSliceStart("\0\0\1\x05\x1a\xb6\x5d\xc3\x09\x6e\xe7\xdc\x14\x03\x35\x01\xd7\x8d\x03\xa0", 20);
  const Bytes timed = Pes(0xC0, Ascii("a"), 900'000);
  const struct {
    const char* name;
    std::vector<Bytes> packets;
    std::string payload;
    std::vector<size_t> discontinuities;
    uint64_t lost;
    std::vector<PmtElement> program = {{0x03, kPid}};
  } cases[] = {
      {"counter wraps", {Start(15, "a"), More(0, "b")}, "ab", {}, 0},
      // The packet behind a loss goes on once the next one follows it.
      {"removed", {Start(3, "a"), More(4, "b"), More(6, "d"), More(7, "e")}, "abde", {2}, 1},
      // A bit error in the PID field sends a packet of another PID, whose counter does not follow: the next packet
      // continues the count from before it. It counts as lost.
      {"another PID's", {Start(3, "a"), More(4, "b"), More(9, "x"), More(5, "c")}, "abc", {}, 1},
      {"another PID's after a loss", {Start(3, "a"), More(5, "c"), More(9, "x"), More(6, "d")}, "acd", {1}, 2},
      // The next packet is lost as well: the count from before it leaves fewer missing than the stray's.
      {"another PID's, then a loss",
       {Start(3, "a"), More(4, "b"), More(9, "x"), More(6, "d"), More(7, "e")},
       "abde",
       {2},
       2},
      // Two in a row break the count from before them and from each other: both are another PID's, unless the
      // next packet continues one of them.
      {"two of another PID's", {Start(3, "a"), More(4, "b"), More(9, "x"), More(12, "y"), More(5, "c")}, "abc", {}, 2},
      {"two after losses", {Start(3, "a"), More(5, "c"), More(9, "e"), More(10, "f")}, "acef", {1, 2}, 2},
      {"a loss, then another PID's", {Start(3, "a"), More(5, "c"), More(12, "x"), More(6, "d")}, "acd", {1}, 2},
      {"another PID's, then a loss, then another PID's",
       {Start(3, "a"), More(4, "b"), More(9, "x"), More(6, "d"), More(13, "y"), More(7, "e")},
       "abde",
       {2},
       3},
      // Of three in a row that break the count, those are taken that leave fewest packets missing.
      {"every other one lost",
       {Start(0, "a"), More(2, "b"), More(4, "c"), More(6, "d"), More(7, "e")},
       "abcde",
       {1, 2, 3},
       3},
      {"two of another PID's, then a loss",
       {Start(3, "a"), More(4, "b"), More(9, "x"), More(12, "y"), More(6, "d"), More(7, "e")},
       "abde",
       {2},
       3},
      // At the end nothing follows: a packet that leaves one or two packets missing is taken as the PID's own, and
      // so is one whose counter is one bit away from the one due; one whose counter leaves more is not.
      {"removed at the end", {Start(3, "a"), More(4, "b"), More(6, "d")}, "abd", {2}, 1},
      {"two removed at the end", {Start(3, "a"), More(4, "b"), More(7, "e")}, "abe", {2}, 1},
      {"counter spoilt at the end", {Start(3, "a"), More(4, "b"), More(13, "c")}, "abc", {2}, 1},
      {"two after losses at the end", {Start(3, "a"), More(5, "c"), More(8, "f")}, "acf", {1, 2}, 2},
      {"another PID's at the end", {Start(3, "a"), More(4, "b"), More(9, "x")}, "ab", {}, 1},
      {"two of another PID's at the end", {Start(3, "a"), More(4, "b"), More(9, "x"), More(12, "y")}, "ab", {}, 2},
      {"another PID's before a repeat",
       {Start(3, "a"), More(4, "b"), More(9, "x"), More(4, "b"), More(5, "c")},
       "abc",
       {},
       1},
      // A bit error turns a counter of 5 into 7, which the next packet but one continues.
      {"counter spoilt",
       {Start(3, "a"), More(4, "b"), More(7, "c"), More(6, "d"), More(7, "e"), More(8, "f")},
       "abcdef",
       {2, 3},
       2},
      // Of the PID's first two packets swapped, the early one continues a PES packet that nothing began: the unit
      // start behind it goes on, and the count from it.
      {"the first two swapped", {More(4, "b"), Start(3, "a"), More(5, "c"), More(6, "d")}, "bacd", {1, 2}, 2},
      {"repeated", {Start(3, "a"), Start(3, "a"), More(4, "b"), More(4, "b"), More(5, "b")}, "abb", {}, 0},
      {"counter stands still", {Start(0, "a"), More(0, "b"), More(0, "c")}, "abc", {}, 0},
      {"no payload", {Start(3, "a"), More(3, ""), More(4, "b")}, "ab", {}, 0},
      {"gap shows without payload", {Start(3, "a"), More(5, ""), More(6, "d")}, "ad", {1}, 1},
      {"transport error", {Start(3, "a"), With(More(4, "b"), 1, 0x80), More(5, "c"), More(6, "d")}, "acd", {1}, 1},
      {"scrambled", {Start(3, "a"), With(More(4, "b"), 3, 0x80), More(5, "c")}, "ac", {}, 0},
      // A bit error may set payload_unit_start_indicator in a packet that continues the PES packet, also in one that
      // begins with a start code of the video it carries, such as a slice's.
      {"unit start without start code", {Start(3, "a"), StrayStart(4, Ascii("junk")), More(5, "b")}, "ajunkb", {}, 0},
      {"unit start on a start code that is no header",
       {Start(3, "a"), StrayStart(4, Ascii(kSliceStart)), More(5, "b"), Start(6, "c")},
       "a" + kSliceStart + "bc",
       {},
       0},
      {"unit start behind a header that its packet cuts off",
       {Packet({kPid, 3, true}, ByteSpan(timed).first(5)), StrayStart(4, ByteSpan(timed).subspan(5)), More(5, "b")},
       "ab",
       {},
       0},
      {"padding",
       {Start(3, "a"), Packet({kPid, 4, true}, Hex("000001BE0002FF")), More(5, "b"), Start(6, "c")},
       "ac",
       {},
       0},
      // A PID carries one stream: a stream_id that is none, or that of a stream whose header would be another, is
      // read as the PID's own once it has shown it. Within a PES packet, one that is none could be a start code of
      // the video, so there the header must read as the PID's own with a time stamp.
      {"stream_id spoilt", {Start(3, "a"), StartAs(0x40, 4, "b"), Start(5, "c")}, "abc", {}, 0},
      {"stream_id spoilt where no time stamp shows a header",
       {Start(3, "a"), StartAs(0x40, 4, "b", {}), Start(5, "c")},
       std::string("a\0\0\1\x40\0\4\x80\0\0bc", 12),
       {},
       0},
      {"stream_id of a header without flags", {Start(3, "a"), StartAs(0xF0, 4, "b"), Start(5, "c")}, "abc", {}, 0},
      // A header behind a start code prefix one bit away from 0x000001, or in a packet whose
      // payload_unit_start_indicator a bit error cleared, begins a PES packet where it reads as one of the PID's own
      // with a time stamp, within a PES packet or not.
      {"start code spoilt", {Start(3, "a"), WithSpoiltPrefix(StartAs(0xC0, 4, "b")), Start(5, "c")}, "abc", {}, 0},
      {"start code spoilt where no time stamp shows a header",
       {Start(3, "a"), WithSpoiltPrefix(StartAs(0xC0, 4, "b", {})), Start(5, "c")},
       std::string("a\0\x08\1\xC0\0\4\x80\0\0bc", 12),
       {},
       0},
      {"unit start lost", {Start(3, "a"), WithoutUnitStart(StartAs(0xC0, 4, "b")), Start(5, "c")}, "abc", {}, 0},
      {"unit start lost where no time stamp shows a header",
       {Start(3, "a"), WithoutUnitStart(StartAs(0xC0, 4, "b", {})), Start(5, "c")},
       std::string("a\0\0\1\xC0\0\4\x80\0\0bc", 12),
       {},
       0},
      {"a header's likeness within a PES packet that its length says goes on",
       WithinStatedLength(3, Pes(0xC0, Ascii("b"), 900'000), 4),
       "a" + Text(Pes(0xC0, Ascii("b"), 900'000)) + "c",
       {},
       0},
      // Packets lost within it leave what is still to come unknown.
      {"unit start lost behind a loss within a stated length",
       StatedLengthWithALoss(WithoutUnitStart(StartAs(0xC0, 6, "d"))),
       std::string(200, 'a') + "de",
       {91},
       1},
      {"start code spoilt behind padding",
       {Start(3, "a"), Packet({kPid, 4, true}, Hex("000001BE0002FF")), WithSpoiltPrefix(StartAs(0xC0, 5, "b")),
        Start(6, "c")},
       "abc",
       {},
       0},
      // Before the PID has shown its stream_id, its stream_type tells the kind: a header that reads as one of that
      // kind, marker bits and all, is read so where its stream_id is none or of another kind.
      {"first stream_id spoilt", {StartAs(0x40, 3, "a"), More(4, "b"), Start(5, "c")}, "abc", {}, 0},
      {"first stream_id spoilt with a marker bit",
       {WithBrokenMarker(StartAs(0x40, 3, "a")), More(4, "b"), Start(5, "c")},
       "c",
       {0},
       0},
      {"first stream_id of video spoilt",
       {StartAs(0x60, 3, "a"), More(4, "b"), StartAs(0xE0, 5, "c")},
       "abc",
       {},
       0,
       {{0x1B, kPid}}},
      {"first stream_id of private_stream_1 spoilt",
       {StartAs(0x3D, 3, "a"), More(4, "b"), StartAs(0xBD, 5, "c")},
       "abc",
       {},
       0,
       {{0x06, kPid, Hex("6A00")}}},
      {"first stream_id of private_stream_1 that of another header",
       {StartAs(0xBC, 3, "a"), More(4, "b"), StartAs(0xBD, 5, "c")},
       "abc",
       {},
       0,
       {{0x06, kPid, Hex("6A00")}}},
      // So does it for the PID's first header behind a start code prefix one bit away from 0x000001, or in a packet
      // whose payload_unit_start_indicator a bit error cleared: its stream_id must be of that kind, and the header
      // read as one with a time stamp. Otherwise the bytes of a packet without unit start go on as they come.
      {"first start code spoilt", {WithSpoiltPrefix(StartAs(0xC0, 3, "a")), More(4, "b"), Start(5, "c")}, "abc", {}, 0},
      {"first unit start of video lost",
       {WithoutUnitStart(StartAs(0xE1, 3, "a")), More(4, "b"), StartAs(0xE1, 5, "c")},
       "abc",
       {},
       0,
       {{0x1B, kPid}}},
      // A first header whose stream_id a bit error turned into another of its kind names the stream; the headers
      // after it are still known by the one that they carry.
      {"first stream_id spoilt within its kind, then a unit start lost",
       {StartAs(0xC1, 3, "a"), More(4, "b"), StartAs(0xC0, 5, "c"), WithoutUnitStart(StartAs(0xC0, 6, "d")),
        Start(7, "e")},
       "abcde",
       {},
       0},
      {"first unit start lost where the stream_id is not of the kind",
       {WithoutUnitStart(StartAs(0xE0, 3, "a")), More(4, "b"), StartAs(0xE0, 5, "c")},
       std::string("\0\0\1\xE0", 4) + Text(timed).substr(4) + "bc",
       {},
       0},
      {"another stream from then on",
       {Start(3, "a"), Packet({kPid, 4, true}, Hex("000001BF00020102")), More(5, "b")},
       "a\1\2b",
       {},
       0},
  };
  // A repeat may come in the next push, after the caller has overwritten the bytes of the first.
  for (const size_t push_size : {size_t{1}, size_t{188}, size_t{1} << 20}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in pushes of " + std::to_string(push_size));
      TransportRig rig;
      rig.Push(Program(c.program).bytes(), push_size);
      RecordingStream& stream = rig.Push(Join(c.packets), push_size);
      stream.EndInput();
      EXPECT_EQ(stream.tracks[kPid].payload, Ascii(c.payload));
      EXPECT_EQ(stream.tracks[kPid].discontinuities, c.discontinuities);
      EXPECT_EQ(stream.GetLostCount(), c.lost);
      EXPECT_EQ(stream.GetLostCount(kPid), c.lost);
      EXPECT_EQ(stream.GetScrambledCount(), c.name == std::string("scrambled"));
    }
  }
}

// A packet that continues its PID's payload in step, behind which the input holds the next packet, is handed to its
// stream without an event; what it gives must be what any packet gives. So each case is pushed whole, in pushes
// that end within packets, and packet by packet.
TEST(TransportStream, DeliversPacketsThatFollowInStepAsAnyOther) {
  const auto full = [](uint8_t counter, char c) { return Packet({kPid, counter}, Ascii(std::string(184, c))); };
  const auto run = [](char c) { return std::string(184, c); };
  const Bytes retyped = Multiplex().AddSection(kPmtPid, Pmt(1, kPid, {{0x0F, kPid}}, 1)).bytes();
  const Bytes shared = Multiplex()
                           .AddSection(0, Pat({{1, kPmtPid}, {2, kPmtPid + 1}}, 1))
                           .AddSection(kPmtPid + 1, Pmt(2, kPid, {{0x03, kPid}}))
                           .bytes();
  const struct {
    const char* name;
    std::vector<Bytes> packets;
    std::string payload;
    std::vector<size_t> discontinuities;
    uint64_t lost = 0;
    uint64_t scrambled = 0;
  } cases[] = {
      {"in step", {Start(3, "a"), full(4, 'b'), full(5, 'c'), full(6, 'd')}, "a" + run('b') + run('c') + run('d')},
      {"counter wraps",
       {Start(14, "a"), full(15, 'b'), full(0, 'c'), full(1, 'd')},
       "a" + run('b') + run('c') + run('d')},
      // A packet sent twice counts once (ISO/IEC 13818-1, 2.4.3.3); another payload under the same counter is none.
      {"repeated",
       {Start(3, "a"), full(4, 'b'), full(4, 'b'), full(5, 'c'), full(6, 'd')},
       "a" + run('b') + run('c') + run('d')},
      // Pushes of 1000 bytes end within the sixth packet and within the eleventh, which repeats the tenth once the
      // push that held it is overwritten. The second push begins with a packet of another PID.
      {"repeated in the next push",
       {Start(3, "a"), full(4, 'b'), full(5, 'c'), full(6, 'd'), full(7, 'e'), Packet({kNullPid, 0}, {}), full(8, 'f'),
        full(9, 'g'), full(10, 'h'), full(11, 'i'), full(11, 'i'), full(12, 'j')},
       "a" + run('b') + run('c') + run('d') + run('e') + run('f') + run('g') + run('h') + run('i') + run('j')},
      {"counter stands still",
       {Start(3, "a"), full(4, 'b'), full(4, 'x'), full(5, 'c')},
       "a" + run('b') + run('x') + run('c')},
      {"removed",
       {Start(3, "a"), full(4, 'b'), full(6, 'd'), full(7, 'e'), full(8, 'f')},
       "a" + run('b') + run('d') + run('e') + run('f'),
       {185},
       1},
      {"another PID's",
       {Start(3, "a"), full(4, 'b'), full(9, 'x'), full(5, 'c'), full(6, 'd')},
       "a" + run('b') + run('c') + run('d'),
       {},
       1},
      {"gap shows without payload",
       {Start(3, "a"), full(4, 'b'), More(6, ""), full(7, 'd'), full(8, 'e')},
       "a" + run('b') + run('d') + run('e'),
       {185},
       1},
      // A discontinuity that the adaptation field announces lets no packet wait: the gap shows in the next payload.
      {"gap announced without payload",
       {Start(3, "a"), full(4, 'b'), Packet({kPid, 6, false, true}, {}), full(7, 'd'), full(8, 'e')},
       "a" + run('b') + run('d') + run('e'),
       {185},
       1},
      {"unit start",
       {Start(3, "a"), full(4, 'b'), Start(5, "c"), full(6, 'd'), full(7, 'e')},
       "a" + run('b') + "c" + run('d') + run('e')},
      {"adaptation field", {Start(3, "a"), full(4, 'b'), More(5, "c"), full(6, 'd')}, "a" + run('b') + "c" + run('d')},
      {"scrambled",
       {Start(3, "a"), full(4, 'b'), With(full(5, 'c'), 3, 0x80), full(6, 'd')},
       "a" + run('b') + run('d'),
       {},
       0,
       1},
      {"transport error",
       {Start(3, "a"), full(4, 'b'), With(full(5, 'c'), 1, 0x80), full(6, 'd'), full(7, 'e')},
       "a" + run('b') + run('d') + run('e'),
       {185},
       1},
      // The PID's stream changes between two packets in step.
      {"retyped", {Start(3, "a"), full(4, 'b'), retyped, full(5, 'c'), full(6, 'd')}, "a" + run('b')},
      {"shared by another programme",
       {Start(3, "a"), full(4, 'b'), shared, full(5, 'c'), full(6, 'd')},
       "a" + run('b') + run('c') + run('d')},
  };
  for (const size_t push_size : {size_t{1} << 20, size_t{1000}, size_t{188}}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in pushes of " + std::to_string(push_size));
      TransportRig rig;
      rig.Push(Program().bytes(), push_size);
      RecordingStream& stream = rig.Push(Join(c.packets), push_size);
      stream.EndInput();
      EXPECT_EQ(Text(stream.tracks[kPid].payload), c.payload);
      EXPECT_EQ(stream.tracks[kPid].discontinuities, c.discontinuities);
      EXPECT_EQ(stream.GetLostCount(), c.lost);
      EXPECT_EQ(stream.GetLostCount(kPid), c.lost);
      EXPECT_EQ(stream.GetScrambledCount(), c.scrambled);
    }
  }
}

// Packets in step of PIDs that take turns, as a multiplex interleaves them, each of whose payloads goes to its own
// PID's stream: PIDs one bit apart in either byte of the PID field, and packets whose transport_priority differs from
// the one before them.
TEST(TransportStream, DeliversInterleavedPacketsInStepToTheirOwnPids) {
  constexpr uint16_t kHigh = kPid | 0x1000;  // another first byte of the PID field
  constexpr uint16_t kLow = kPid | 0x01;     // another second byte
  const auto start = [](uint16_t pid, uint8_t counter, const std::string& text) {
    return Packet({pid, counter, true}, Pes(0xC0, Ascii(text)));
  };
  const auto full = [](uint16_t pid, uint8_t counter, char c) {
    return Packet({pid, counter}, Ascii(std::string(184, c)));
  };
  const auto urgent = [](Bytes packet) { return With(std::move(packet), 1, 0x20); };  // transport_priority
  const auto run = [](char c) { return std::string(184, c); };
  // Where a packet follows one of another PID, its counter is the one that the other's next would have.
  const Bytes packets = Join({start(kPid, 3, "a"), start(kHigh, 4, "m"), start(kLow, 5, "x"), full(kPid, 4, 'b'),
                              full(kHigh, 5, 'n'), full(kPid, 5, 'c'), full(kLow, 6, 'y'), urgent(full(kPid, 6, 'd')),
                              full(kPid, 7, 'e'), urgent(full(kHigh, 6, 'o')), urgent(full(kHigh, 7, 'p')),
                              full(kLow, 7, 'z'), full(kHigh, 8, 'q'), full(kPid, 8, 'f')});
  for (const size_t push_size : {size_t{1} << 20, size_t{1000}, size_t{188}}) {
    SCOPED_TRACE("pushes of " + std::to_string(push_size));
    TransportRig rig;
    rig.Push(Program({{0x03, kPid}, {0x03, kHigh}, {0x03, kLow}}).bytes(), push_size);
    RecordingStream& stream = rig.Push(packets, push_size);
    stream.EndInput();
    EXPECT_EQ(Text(stream.tracks[kPid].payload), "a" + run('b') + run('c') + run('d') + run('e') + run('f'));
    EXPECT_EQ(Text(stream.tracks[kHigh].payload), "m" + run('n') + run('o') + run('p') + run('q'));
    EXPECT_EQ(Text(stream.tracks[kLow].payload), "x" + run('y') + run('z'));
    EXPECT_EQ(stream.GetLostCount(), 0U);
  }
}

// A PID that carries little, such as subtitles, may bring its next packet seconds later: a packet behind a loss
// goes on once some 512 packets of the multiplex have passed, not only with its PID's next. That packet is
// then taken as it comes. It is judged by its counter, as at the end of the input: the stray of a busy PID one bit
// away in the PID field goes.
TEST(TransportStream, DeliversAPacketBehindALossOnAQuietPidWithoutWaitingForItsNext) {
  const auto others = [](size_t count) {
    Bytes bytes;
    for (size_t i = 0; i < count; ++i) {
      const Bytes packet = Packet({0x1FF0, static_cast<uint8_t>(i % 16)}, Ascii("other"));
      bytes.insert(bytes.end(), packet.begin(), packet.end());
    }
    return bytes;
  };
  const struct {
    const char* name;
    uint8_t held;
    size_t between;
    std::string before_next;
    std::string payload;
    std::vector<size_t> discontinuities = {1};
  } cases[] = {
      {"a few packets between", 5, 10, "a", "acd"},
      {"many packets between", 5, 600, "ac", "acd"},
      {"many packets between, behind two losses", 6, 600, "ac", "acd"},
      {"many packets between, behind three losses, as a burst leaves it", 7, 600, "ac", "acd"},
      {"many packets between, another PID's", 11, 600, "a", "ad", {}},
  };
  for (const size_t push_size : {size_t{188}, size_t{1} << 20}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in pushes of " + std::to_string(push_size));
      TransportRig rig;
      rig.Push(Program().bytes(), push_size);
      rig.Push(Join({Start(3, "a"), More(c.held, "c")}), push_size);
      RecordingStream& stream = rig.Push(others(c.between), push_size);
      EXPECT_EQ(stream.tracks[kPid].payload, Ascii(c.before_next));
      rig.Push(More(c.discontinuities.empty() ? 4 : c.held + 1, "d"), push_size);
      EXPECT_EQ(stream.tracks[kPid].payload, Ascii(c.payload));
      EXPECT_EQ(stream.tracks[kPid].discontinuities, c.discontinuities);
      EXPECT_EQ(stream.GetLostCount(kPid), 1u);
    }
  }
}

// A bit error in the PID field may send a packet of one programme's clock PID to another's. Its PCR is not taken
// for the other programme's clock; that of a packet behind a loss is, in its place. A PID that carries the clock alone
// has no payload, so its counter stands still (ISO/IEC 13818-1, 2.4.3.3): one that moves is another PID's, whatever
// follows, and the clock never runs back or leaps.
TEST(TransportStream, TakesTheClockOfAPacketHeldInDoubtOnlyWhenItIsThePidsOwn) {
  constexpr uint16_t kOtherPid = kPid ^ 0x01;
  constexpr uint16_t kClockPid = 0x1FF;
  constexpr uint64_t kSecond = 27'000'000;
  const auto at = [](uint16_t pid, uint8_t counter, uint64_t pcr) {
    return Packet({.pid = pid, .continuity = counter, .unit_start = counter == 0, .pcr = pcr},
                  counter == 0 ? Pes(0xC0, Ascii("a")) : Ascii("b"));
  };
  const auto clock = [](uint8_t counter, uint64_t pcr) {
    return Packet({.pid = kClockPid, .continuity = counter, .pcr = pcr}, {});
  };
  const auto nothing = [](size_t count) {
    std::vector<Bytes> packets(count, Packet({.pid = kNullPid}, Ascii("null")));
    return Join(packets);
  };
  const struct {
    const char* name;
    std::vector<Bytes> packets;
    std::vector<uint64_t> pcrs;
  } cases[] = {
      {"another programme's",
       {at(kOtherPid, 0, kSecond), at(kOtherPid, 1, kSecond + 1000), at(kOtherPid, 9, 50 * kSecond),
        at(kOtherPid, 2, kSecond + 2000)},
       {kSecond, kSecond + 1000, kSecond + 2000}},
      {"behind a loss",
       {at(kOtherPid, 0, kSecond), at(kOtherPid, 2, kSecond + 2000), at(kOtherPid, 3, kSecond + 3000)},
       {kSecond, kSecond + 2000, kSecond + 3000}},
      {"with payload on a PID of the clock alone",
       {clock(4, kSecond), at(kClockPid, 9, 50 * kSecond), clock(4, kSecond + 1000)},
       {kSecond, kSecond + 1000}},
      {"without payload on a PID of the clock alone",
       {clock(4, kSecond), clock(9, 50 * kSecond), clock(4, kSecond + 1000)},
       {kSecond, kSecond + 1000}},
      // The clock's next packet continues the stray's count too, as one whose payload advanced it would.
      {"one counter behind on a PID of the clock alone",
       {clock(4, kSecond), at(kClockPid, 3, 50 * kSecond), clock(4, kSecond + 1000)},
       {kSecond, kSecond + 1000}},
      {"two on a PID of the clock alone",
       {clock(4, kSecond), clock(9, 50 * kSecond), at(kClockPid, 12, 60 * kSecond), clock(4, kSecond + 1000)},
       {kSecond, kSecond + 1000}},
      {"last on a PID of the clock alone", {clock(4, kSecond), clock(7, 50 * kSecond)}, {kSecond}},
      {"long before the next on a PID of the clock alone",
       {clock(4, kSecond), clock(7, 50 * kSecond), nothing(600), clock(4, kSecond + 1000)},
       {kSecond, kSecond + 1000}},
  };
  Multiplex mux;
  mux.AddSection(0, Pat({{1, kPmtPid}, {2, kPmtPid + 1}, {3, kPmtPid + 2}}))
      .AddSection(kPmtPid, Pmt(1, kPid, {{0x03, kPid}}))
      .AddSection(kPmtPid + 1, Pmt(2, kOtherPid, {{0x03, kOtherPid}}))
      .AddSection(kPmtPid + 2, Pmt(3, kClockPid, {{0x03, kPid + 2}}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransportRig rig;
    RecordingStream& stream = rig.Push(mux.bytes());
    stream.pcrs.clear();
    rig.Push(Join(c.packets));
    stream.EndInput();
    std::vector<uint64_t> pcrs;
    for (const auto& [program, pcr] : stream.pcrs) pcrs.push_back(pcr);
    EXPECT_EQ(pcrs, c.pcrs);
  }
}

/// The packet with its length field set to `length`.
Bytes WithLength(Bytes pes, uint16_t length) {
  pes[4] = static_cast<uint8_t>(length >> 8);
  pes[5] = static_cast<uint8_t>(length);
  return pes;
}

/// The packet with `count` stuffing bytes at the end of its header.
Bytes WithStuffing(Bytes pes, uint8_t count) {
  pes.insert(pes.begin() + 9 + pes[8], count, 0xFF);
  pes[8] = static_cast<uint8_t>(pes[8] + count);
  return WithLength(pes, static_cast<uint16_t>(pes.size() - 6));
}

TEST(TransportStream, JoinsAPesHeaderThatItsPacketEndCutsOffAtAnyByte) {
  const Bytes payload = RandomBytes(400);
  const struct {
    const char* name;
    Bytes pes;
    std::vector<int64_t> pts;
    std::vector<int64_t> dts;
  } cases[] = {
      {"PTS and DTS", Pes(0xE0, payload, 900'000, 896'400), {900'000, 903'600}, {896'400, 903'600}},
      {"PTS", Pes(0xC0, payload, 900'000), {900'000, 903'600}, {900'000, 903'600}},
      {"stuffing", WithStuffing(Pes(0xE0, payload, 900'000), 11), {900'000, 903'600}, {900'000, 903'600}},
      {"no time", Pes(0xE0, payload), {903'600}, {903'600}},
  };
  const Bytes next = Pes(0xE0, Ascii("next"), 903'600);
  for (const auto& c : cases) {
    const size_t header_size = 9 + c.pes[8];
    for (size_t cut = 1; cut <= header_size; ++cut) {
      for (const size_t push_size : {size_t{1}, size_t{188}, size_t{1} << 20}) {
        SCOPED_TRACE(std::string(c.name) + " cut after " + std::to_string(cut) + " bytes, in pushes of " +
                     std::to_string(push_size));
        TransportRig rig;
        const PidTrack& track =
            rig.Push(Program().AddPesCut(kPid, c.pes, cut).AddPes(kPid, next).bytes(), push_size).tracks[kPid];
        EXPECT_EQ(track.payload, Join({payload, Ascii("next")}));
        EXPECT_EQ(track.pts, c.pts);
        EXPECT_EQ(track.dts, c.dts);
        EXPECT_TRUE(track.discontinuities.empty());
      }
    }
  }
}

TEST(TransportStream, DropsAPesHeaderThatIsNotContinued) {
  const Bytes pes = Pes(0xE0, RandomBytes(400), 900'000);
  const Bytes next = Pes(0xE0, Ascii("next"), 903'600);
  Multiplex new_packet = Program();
  new_packet.AddPesCut(kPid, ByteSpan(pes).first(10), 10).AddPes(kPid, next);
  Multiplex lost_packet = Program();
  const auto lost = static_cast<ptrdiff_t>(lost_packet.bytes().size() + 188);
  Bytes lost_bytes = lost_packet.AddPesCut(kPid, pes, 10).AddPes(kPid, next).bytes();
  lost_bytes.erase(lost_bytes.begin() + lost, lost_bytes.begin() + lost + 188);
  for (const Bytes& bytes : {new_packet.bytes(), lost_bytes}) {
    TransportRig rig;
    const PidTrack& track = rig.Push(bytes).tracks[kPid];
    EXPECT_EQ(track.payload, Ascii("next"));
    EXPECT_EQ(track.pts, std::vector<int64_t>{903'600});
    EXPECT_EQ(track.discontinuities, std::vector<size_t>{0});
  }
}

TEST(TransportStream, TakesAPesLengthThatCannotBeRightAsUnbounded) {
  const Bytes payload = RandomBytes(1000);
  const Bytes pes = Pes(0xE0, payload, 900'000);
  const Bytes next = Pes(0xE0, Ascii("next"), 903'600);
  const Bytes short_pes = WithLength(Bytes(pes.begin(), pes.begin() + 100), 94);
  const Bytes whole = Join({payload, Ascii("next")});
  const struct {
    const char* name;
    Bytes packets;
    Bytes delivered;
  } cases[] = {
      {"right", Program().AddPes(kPid, pes).AddPes(kPid, next).bytes(), whole},
      {"wrapped below the header", Program().AddPes(kPid, WithLength(pes, 2)).AddPes(kPid, next).bytes(), whole},
      {"wrapped within the first packet", Program().AddPes(kPid, WithLength(pes, 100)).AddPes(kPid, next).bytes(),
       whole},
      {"wrapped beyond the first packet", Program().AddPes(kPid, WithLength(pes, 500)).AddPes(kPid, next).bytes(),
       whole},
      {"followed by stuffing", Program().AddPes(kPid, Join({short_pes, Bytes(60, 0xFF)})).AddPes(kPid, next).bytes(),
       Join({Bytes(payload.begin(), payload.begin() + 86), Ascii("next")})},
  };
  for (const auto& c : cases) {
    for (const size_t push_size : {size_t{1}, size_t{188}, size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.name) + " in pushes of " + std::to_string(push_size));
      TransportRig rig;
      const PidTrack& track = rig.Push(c.packets, push_size).tracks[kPid];
      EXPECT_EQ(track.payload, c.delivered);
      EXPECT_EQ(track.pts, (std::vector<int64_t>{900'000, 903'600}));
      EXPECT_TRUE(track.discontinuities.empty());
    }
  }
}

TEST(TransportStream, TakesNoMemoryForPidsThatCarryNothingYetCountsTheirLosses) {
  // Bit errors in the PID field bring packets of PIDs that no table lists: over months, of nearly every PID.
  // Those of one-segment PMTs, above them, are read as sections.
  constexpr uint16_t kFirstStray = 0x30, kEndOfStrays = 0x1FC0, kOneStray = kEndOfStrays - 1;
  const auto strays = [](bool distinct, uint8_t counter) {
    Bytes bytes;
    for (uint16_t pid = kFirstStray; pid < kEndOfStrays; ++pid) {
      if (pid != kPid) Append(bytes, Packet({distinct ? pid : kOneStray, counter}, Ascii("stray")));
    }
    return bytes;
  };
  const auto allocations = [&](bool distinct) {
    TransportRig rig;
    rig.Push(Join({Program().bytes(), Start(0, "a")}));
    const Bytes bytes = strays(distinct, 0);
    const int64_t before = AllocationCount();
    rig.Push(bytes, bytes.size());
    return AllocationCount() - before;
  };
  // As many packets on one PID show what the push itself costs.
  EXPECT_EQ(allocations(true), allocations(false));

  TransportRig rig;
  rig.Push(Join({Program().bytes(), Start(0, "a"), strays(true, 0), strays(true, 2), More(1, "b")}));
  const uint64_t count = kEndOfStrays - kFirstStray - 1;
  EXPECT_EQ(rig.stream().GetLostCount(), count);
  for (const uint16_t pid : {kFirstStray, uint16_t{0x1234}, kOneStray}) EXPECT_EQ(rig.stream().GetLostCount(pid), 1u);
  EXPECT_EQ(rig.stream().GetLostCount(kPid), 0u);
  EXPECT_EQ(rig.stream().tracks[kPid].payload, Ascii("ab"));
}

TEST(TransportStream, AnnouncesItsStatesAndForgetsCountersOnReset) {
  struct Listener : SPL::StreamStateListener {
    void OnStateChanged(SPL::StreamStateHelper* source) override {
      states += std::to_string(static_cast<int>(static_cast<TSTransportStream*>(source)->GetState()));
    }
    std::string states;
  } listener;
  TransportRig rig;
  rig.stream().AddListener(&listener);
  rig.Push(Join({Program().bytes(), Start(0, "a"), More(2, "b")})).Reset();
  EXPECT_EQ(rig.Push(Start(9, "c")).GetLostCount(), 1u);
  EXPECT_EQ(listener.states,
            "05"
            "046"
            "0"
            "07"
            "0");
}

// Packets in step are announced like any other while a listener is there, whenever it comes or goes: each packet's
// state once, and the payload whole.
TEST(TransportStream, AnnouncesPacketsInStepToAListenerAddedBetweenPushes) {
  struct Listener : SPL::StreamStateListener {
    void OnStateChanged(SPL::StreamStateHelper* /*source*/) override { ++announced; }
    int announced = 0;
  } listener;
  const auto full = [](uint8_t counter, char c) { return Packet({kPid, counter}, Ascii(std::string(184, c))); };
  TransportRig rig;
  rig.Push(Join({Program().bytes(), Start(3, "a"), full(4, 'b'), full(5, 'c')}));
  rig.stream().AddListener(&listener);
  rig.Push(Join({full(6, 'd'), full(7, 'e'), full(8, 'f')}));
  EXPECT_EQ(listener.announced, 3);
  rig.stream().RemoveListener(&listener);
  RecordingStream& stream = rig.Push(Join({full(9, 'g'), full(10, 'h')}));
  rig.stream().AddListener(&listener);
  rig.Push(Join({full(11, 'i'), full(12, 'j')}));
  EXPECT_EQ(listener.announced, 5);
  stream.EndInput();
  std::string payload = "a";
  for (const char c : std::string("bcdefghij")) payload += std::string(184, c);
  EXPECT_EQ(Text(stream.tracks[kPid].payload), payload);
}

/// A PAT that lists the programmes `first` to `last` on the PMT PID.
Bytes PatOf(uint16_t first, uint16_t last) {
  std::map<uint16_t, uint16_t> programs;
  for (uint16_t program = first; program <= last; ++program) programs[program] = kPmtPid;
  return Pat(programs);
}

TEST(TransportStream, CreatesOneStreamPerPidAndProgramUpToALimit) {
  TransportRig<TSTransportStream> rig;
  TSTransportStream& stream = rig.stream();
  auto* mapped = SPL::AllocateRegistered<TSStreamPID>(kPid, 0xFFFF, 0, ESType::kNone);
  stream.AddChild(mapped);
  stream.AddPIDStream(mapped);
  Multiplex mux;
  mux.AddSection(0, PatOf(1, 49)).AddSection(kPmtPid, Pmt(1, kPid, {{0x03, kPid}}));
  rig.Push(mux.AddSection(kPmtPid, Pmt(2, kPid, {{0x03, kPid}})).bytes());
  EXPECT_EQ(mapped->GetProgramNumber(), 1u);
  EXPECT_EQ(stream.GetPIDStreams().size(), 2u);
  mapped->Release();
  EXPECT_EQ(rig.Push(Start(0, "a")).GetPIDStreams().size(), 1u);

  std::vector<PmtElement> many;
  for (uint16_t pid = kPid; pid < kPid + 200; ++pid) many.push_back({0x03, pid});
  Multiplex flood;
  for (uint16_t program = 3; program < 50; ++program) flood.AddSection(kPmtPid, Pmt(program, kPid, many));
  EXPECT_EQ(rig.Push(flood.bytes()).GetPIDStreams().size(), TSTransportStream::kMaxPIDStreams);
}

TEST(TransportStream, CreatesStreamsOnlyForTheProgrammesThatThePatLists) {
  const auto pmts = [](uint16_t pid, uint16_t first, uint16_t last) {
    Multiplex mux;
    for (uint16_t program = first; program <= last; ++program) {
      mux.AddSection(pid, Pmt(program, kPid, {{0x03, kPid}, {0x03, static_cast<uint16_t>(kPid + program)}}));
    }
    return mux.bytes();
  };
  const struct {
    const char* name;
    Bytes tables;
    size_t streams;
  } cases[] = {
      {"listed", Join({Multiplex().AddSection(0, PatOf(1, 3)).bytes(), pmts(kPmtPid, 1, 400)}), 6},
      // The first other number on the PMT PID of a programme whose own PMT has not come.
      {"renumbered", Join({Multiplex().AddSection(0, PatOf(1000, 1000)).bytes(), pmts(kPmtPid, 1, 400)}), 2},
      {"renumbered, then its own",
       Join({Multiplex().AddSection(0, PatOf(1000, 1000)).bytes(), pmts(kPmtPid, 1, 1), pmts(kPmtPid, 1000, 1000),
             pmts(kPmtPid, 2, 400)}),
       4},
      {"without a PAT", pmts(0x1FC8, 1, 300), TSTransportStream::kMaxPIDStreamsOfPID + 300},
      {"one PID in many", Join({Multiplex().AddSection(0, PatOf(1, 300)).bytes(), pmts(kPmtPid, 1, 300)}),
       TSTransportStream::kMaxPIDStreamsOfPID + 300},
      // Until the new version is whole, the streams of the programmes that it does not list yet stay, and do not
      // count; then they go.
      {"one PID in many, then in the first of two sections of a new PAT",
       Join({Multiplex().AddSection(0, PatOf(1, 300)).bytes(), pmts(kPmtPid, 1, 300),
             Multiplex().AddSection(0, Pat({{1000, kPmtPid}}, {.version = 1, .last_number = 1})).bytes(),
             pmts(kPmtPid, 1000, 1000)}),
       TSTransportStream::kMaxPIDStreamsOfPID + 302},
      {"one PID in many, then in one of a new PAT",
       Join({Multiplex().AddSection(0, PatOf(1, 300)).bytes(), pmts(kPmtPid, 1, 300),
             Multiplex().AddSection(0, PatOf(1000, 1000)).bytes(), pmts(kPmtPid, 1000, 1000)}),
       2},
  };
  for (const auto& c : cases) {
    TransportRig<TSTransportStream> rig;
    EXPECT_EQ(rig.Push(c.tables).GetPIDStreams().size(), c.streams) << c.name;
  }
}

// At the bound, a stream of a programme that the PAT has left makes way for one of a programme that it lists, also
// after streams have been refused while no stream could make way.
TEST(TransportStream, MakesWayAtTheBoundForAListedProgrammeOnceAnotherLeavesThePat) {
  constexpr uint16_t kHalf = TSTransportStream::kMaxPIDStreams / 2, kMore = 16;
  Multiplex mux;
  const auto add_pmt = [&mux](uint16_t program, uint16_t first_pid, uint16_t count) {
    std::vector<PmtElement> elements;
    for (uint16_t pid = first_pid; pid < first_pid + count; ++pid) elements.push_back({0x03, pid});
    mux.AddSection(kPmtPid, Pmt(program, first_pid, elements));
  };
  const auto streams_of = [](const TSTransportStream& stream, uint32_t program) {
    return std::ranges::count(stream.GetPIDStreams(), program, &TSStreamPIDBase::GetProgramNumber);
  };
  mux.AddSection(0, PatOf(1, 3));
  add_pmt(1, 0x200, kHalf);
  add_pmt(2, 0x400, kHalf);
  add_pmt(3, 0x600, kMore);
  const size_t refused_end = mux.bytes().size();
  // The first of two sections of a new version, without programme 1: its streams stay until the PAT is whole, but
  // make way at the bound.
  mux.AddSection(0, Pat({{2, kPmtPid}, {3, kPmtPid}}, {.version = 1, .last_number = 1}));
  add_pmt(3, 0x600, kMore);
  TransportRig<TSTransportStream> rig;
  rig.Push(ByteSpan(mux.bytes()).first(refused_end));
  EXPECT_EQ(streams_of(rig.stream(), 3), 0);
  EXPECT_EQ(rig.stream().GetRefusedStreamCount(), kMore);
  rig.Push(ByteSpan(mux.bytes()).subspan(refused_end));
  EXPECT_EQ(streams_of(rig.stream(), 3), kMore);
  EXPECT_EQ(streams_of(rig.stream(), 1), kHalf - kMore);
  EXPECT_EQ(rig.stream().GetRefusedStreamCount(), kMore);
}

// A PAT may come in several sections; the programmes of all of them are awaited, and a PMT on the PID that any of
// them names for a programme whose own PMT has not come may number it otherwise.
TEST(TransportStream, AwaitsTheProgrammesOfEverySectionOfThePat) {
  Multiplex pat;
  for (uint8_t number = 0; number < 3; ++number) {
    const auto program = static_cast<uint16_t>(number + 1);
    pat.AddSection(0, Pat({{program, static_cast<uint16_t>(0x1001 + number)}}, {.number = number, .last_number = 2}));
  }
  const auto pmt = [](uint16_t pid, uint16_t program) {
    const auto stream = static_cast<uint16_t>(0x100 + program);
    return Multiplex().AddSection(pid, Pmt(program, stream, {{0x03, stream}})).bytes();
  };
  TransportRig<TSTransportStream> rig;
  rig.Push(Join({pat.bytes(), pmt(0x1003, 3)}));
  EXPECT_FALSE(rig.stream().IsDetected(false));
  rig.Push(Join({pmt(0x1001, 1), pmt(0x1002, 7)}));
  EXPECT_EQ(rig.stream().GetPIDStreams().size(), 3u);
  EXPECT_FALSE(rig.stream().IsDetected(false));
  rig.Push(pmt(0x1002, 2));
  EXPECT_TRUE(rig.stream().IsDetected(false));
}

// A PMT that numbers its programme otherwise is taken for the programme of the PAT's entry that names its PID, until
// the PAT is whole without that programme: a new version that comes section by section drops nothing before.
TEST(TransportStream, ForgetsAProgrammeNumberedOtherwiseWhenThePatDropsTheProgrammeOfItsEntry) {
  constexpr uint16_t kOtherPmtPid = 0x21;
  const auto pat = [](const std::map<uint16_t, uint16_t>& programs, uint8_t version, uint8_t number) {
    return Multiplex().AddSection(0, Pat(programs, {.version = version, .number = number, .last_number = 1})).bytes();
  };
  const auto pmt = [](uint16_t program) {
    const auto stream = static_cast<uint16_t>(kPid + program);
    return Multiplex().AddSection(kPmtPid, Pmt(program, kPid, {{0x03, kPid}, {0x03, stream}})).bytes();
  };
  const struct {
    const char* step;
    Bytes pushed;
    std::multiset<uint32_t> programs;  ///< Of the streams, after the step.
  } steps[] = {
      {"programme 1 numbered 5", Join({pat({{1, kPmtPid}}, 0, 0), pat({{3, kOtherPmtPid}}, 0, 1), pmt(5)}), {5, 5}},
      {"the second section of a new version", Join({pat({{3, kOtherPmtPid}}, 1, 1), pmt(5)}), {5, 5}},
      {"its first section, with programme 2 in place of 1", pat({{2, kPmtPid}}, 1, 0), {}},
      {"programme 2 numbered 7", pmt(7), {7, 7}},
      {"programme 5 again", pmt(5), {7, 7}},
  };
  TransportRig<TSTransportStream> rig;
  for (const auto& [step, pushed, programs] : steps) {
    std::multiset<uint32_t> made;
    for (const TSStreamPIDBase* stream : rig.Push(pushed).GetPIDStreams()) made.insert(stream->GetProgramNumber());
    EXPECT_EQ(made, programs) << step;
  }
}

// Under an unchanged PAT, a new version of the PMT may number the programme once more, or as the PAT does: the
// programme goes on under that number, with the stream of the PID that it lists again, and the other one goes. Other
// numbers in the same version are a flood.
TEST(TransportStream, TakesTheNumberThatANewVersionOfThePmtGivesItsProgramme) {
  const auto pmt = [](uint16_t program, uint8_t version) {
    const auto stream = static_cast<uint16_t>(kPid + program);
    return Multiplex().AddSection(kPmtPid, Pmt(program, kPid, {{0x03, kPid}, {0x03, stream}}, version)).bytes();
  };
  const struct {
    const char* step;
    Bytes pushed;
    std::multiset<uint32_t> programs;  ///< Of the streams, after the step.
  } steps[] = {
      {"programme 1 numbered 5", Join({Multiplex().AddSection(0, PatOf(1, 1)).bytes(), pmt(5, 0)}), {5, 5}},
      {"7 in the same version", pmt(7, 0), {5, 5}},
      {"7 in a new version", pmt(7, 1), {7, 7}},
      {"1 in a new version", pmt(1, 2), {1, 1}},
  };
  TransportRig<TSTransportStream> rig;
  const TSStreamPIDBase* first = nullptr;
  for (const auto& [step, pushed, programs] : steps) {
    std::multiset<uint32_t> made;
    for (const TSStreamPIDBase* stream : rig.Push(pushed).GetPIDStreams()) {
      made.insert(stream->GetProgramNumber());
      if (stream->GetPID() != kPid) continue;
      if (!first) first = stream;
      EXPECT_EQ(stream, first) << step;
    }
    EXPECT_EQ(made, programs) << step;
  }
}

// A programme that a new version of its PMT numbers once more takes its clock from that PMT: the PMT of its old number
// is no longer its own.
TEST(TransportStream, TakesTheClockOfAProgrammeFromThePmtThatNumbersItNow) {
  const auto pmt = [](uint16_t program, uint8_t version) {
    return Multiplex().AddSection(kPmtPid, Pmt(program, kPid, {{0x03, kPid}}, version)).bytes();
  };
  const struct {
    const char* step;
    Bytes pushed;
    uint16_t program;  ///< Of the stream and of its clock, after the step.
  } steps[] = {
      {"programme 1 numbered 5", Join({Multiplex().AddSection(0, PatOf(1, 1)).bytes(), pmt(5, 0)}), 5},
      {"7 in a new version", pmt(7, 1), 7},
      {"9 in another", pmt(9, 2), 9},
  };
  TransportRig rig;
  for (uint8_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(steps[i].step);
    RecordingStream& stream = rig.Push(steps[i].pushed);
    rig.Push(Packet({.pid = kPid, .continuity = i, .pcr = 1000u * i}, {}));
    ASSERT_EQ(stream.GetPIDStreams().size(), 1u);
    EXPECT_EQ(stream.GetPIDStreams()[0]->GetProgramNumber(), steps[i].program);
    ASSERT_FALSE(stream.pcrs.empty());
    EXPECT_EQ(stream.pcrs.back().first, steps[i].program);
  }
}

// A new version of one programme's PMT that gives the number another programme's PMT gives is refused: the first
// programme goes on with its stream, and may still take a number of its own later.
TEST(TransportStream, RefusesANewVersionOfThePmtThatTakesTheNumberOfAnotherProgramme) {
  constexpr uint16_t kOtherPmtPid = kPmtPid + 1, kStream = 0x101;
  const auto pmt = [](uint16_t on, uint16_t program, uint16_t stream, uint8_t version) {
    return Multiplex().AddSection(on, Pmt(program, stream, {{0x03, stream}}, version)).bytes();
  };
  const struct {
    const char* step;
    Bytes pushed;
    std::multiset<uint32_t> programs;  ///< Of the streams on the first programme's PID, after the step.
  } steps[] = {
      {"programmes 1 and 2 numbered 5 and 7",
       Join({Multiplex().AddSection(0, Pat({{1, kPmtPid}, {2, kOtherPmtPid}})).bytes(), pmt(kPmtPid, 5, kStream, 0),
             pmt(kOtherPmtPid, 7, 0x102, 0)}),
       {5}},
      {"programme 1 numbered 7 in a new version", pmt(kPmtPid, 7, kStream, 1), {5}},
      {"programme 1 numbered 9 in another", pmt(kPmtPid, 9, kStream, 2), {9}},
  };
  TransportRig<TSTransportStream> rig;
  for (const auto& [step, pushed, programs] : steps) {
    std::multiset<uint32_t> made;
    for (const TSStreamPIDBase* stream : rig.Push(pushed).GetPIDStreams()) {
      if (stream->GetPID() == kStream) made.insert(stream->GetProgramNumber());
    }
    EXPECT_EQ(made, programs) << step;
  }
}

// PMTs of programmes that a PAT of thousands does not list, on a PMT PID that it names once: each is checked against
// the one section that names the PID, wherever that lies, and the first is taken for the programme numbered otherwise.
TEST(TransportStream, ChecksAPmtOfAnUnlistedProgrammeAgainstOneSectionOfThePat) {
  constexpr uint8_t kSections = 64, kLast = kSections - 1;
  constexpr uint16_t kPerSection = 250, kNamedPid = 0x1F00, kPmts = 200;
  // Programme n is on the PMT PID 0x20 + n % 0x1000, but the last of section `named`, which is on kNamedPid.
  const auto add_pat = [&](Multiplex& mux, uint8_t version, uint8_t named) {
    for (uint8_t number = 0; number < kSections; ++number) {
      std::map<uint16_t, uint16_t> programs;
      for (uint16_t i = 1; i <= kPerSection; ++i) {
        const auto program = static_cast<uint16_t>(number * kPerSection + i);
        programs[program] = number == named && i == kPerSection ? kNamedPid : 0x20 + program % 0x1000;
      }
      mux.AddSection(0, Pat(programs, {.version = version, .number = number, .last_number = kLast}));
    }
  };
  const struct {
    const char* name;
    std::vector<std::pair<uint8_t, uint8_t>> pats;  // version, section that names the PID
  } cases[] = {
      {"named in the first section", {{1, 0}}},
      {"named in the last section", {{1, kLast}}},
      {"named in the first, then in the last of a new version", {{1, 0}, {2, kLast}}},
  };
  for (const auto& c : cases) {
    Multiplex mux;
    for (const auto& [version, named] : c.pats) add_pat(mux, version, named);
    for (uint16_t i = 0; i < kPmts; ++i) {
      const auto stream = static_cast<uint16_t>(0x1E00 + i);
      mux.AddSection(kNamedPid, Pmt(static_cast<uint16_t>(20'000 + i), stream, {{0x03, stream}}));
    }
    TransportRig<TSTransportStream> rig;
    rig.Push(mux.bytes());
    EXPECT_EQ(rig.stream().GetPIDStreams().size(), 1u) << c.name;
    EXPECT_LE(rig.stream().GetPATEntriesRead(), uint64_t{kPmts} * kPerSection) << c.name;
  }
}

TEST(TransportStream, ReadsPmtsOnAPidOnlyWhileTheCurrentPatNamesIt) {
  // Programme 1's audio is on the PID that the PAT of version 1 alone names for programme 2's PMT.
  Multiplex mux;
  mux.AddSection(0, Pat({{1, kPmtPid}})).AddSection(kPmtPid, Pmt(1, kPid, {{0x03, kPid}}));
  // A section of the next version names nothing yet.
  mux.AddSection(0, Pat({{1, kPmtPid}, {2, kPid}}, {.version = 1, .current = false}));
  mux.AddPes(kPid, Pes(0xC0, Ascii("a")));
  mux.AddSection(0, Pat({{1, kPmtPid}, {2, kPid}}, {.version = 1}));
  mux.AddSection(kPid, Pmt(2, 0x200, {{0x03, 0x200}}));
  mux.AddSection(0, Pat({{1, kPmtPid}}, 2));
  mux.AddPes(kPid, Pes(0xC0, Ascii("b")));
  TransportRig rig;
  RecordingStream& stream = rig.Push(mux.bytes());
  EXPECT_TRUE(stream.GetPMTs().contains(2));
  // The audio stream is given neither that PMT nor a PES packet cut as a section.
  EXPECT_EQ(stream.tracks[kPid].payload, Ascii("ab"));
}

// A bit error in the PID of a packet sends it to a PID of its own, which no later packet continues: a PES header
// makes a stream once the next packet of its PID follows it, that of the PID's first packet as well.
TEST(TransportStream, CreatesStreamsForUnlistedPidsOnlyWhenAsked) {
  const Bytes body(40, 0);
  const Bytes ac3 = ReadFile(Ffmpeg("tone.ac3", "-f lavfi -i sine=d=0.1 -c:a ac3"));
  const auto twice = [&](uint8_t stream_id, const Bytes& data = {}) {
    const Bytes& payload = data.empty() ? body : data;
    return Multiplex().AddPes(kPid, Pes(stream_id, payload)).AddPes(kPid, Pes(stream_id, payload)).bytes();
  };
  // EBU data (ETSI EN 300 472): a data_identifier, then data units, which may begin with one of an id that the
  // standard leaves to users, as one of a line before the teletext lines.
  const Bytes teletext_unit = Join({Hex("022C"), Bytes(44, 0xA7)});
  const struct {
    const char* name;
    Bytes packets;
    ESType requested;  // kNone for no stream
  } cases[] = {
      {"video", twice(0xE0), ESType::kAnyVideo},
      {"audio", twice(0xC0), ESType::kAnyAudio},
      {"private_stream_1 without an audio frame", twice(0xBD), ESType::kNone},
      {"teletext", twice(0xBD, Join({Hex("10"), teletext_unit})), ESType::kTeletext},
      {"teletext behind a user-defined unit", twice(0xBD, Join({Hex("10 C30D"), Bytes(13, 0x55), teletext_unit})),
       ESType::kTeletext},
      {"EBU data whose unit has a reserved id", twice(0xBD, Join({Hex("10 042C"), Bytes(44, 0xA7), teletext_unit})),
       ESType::kNone},
      {"DVB subtitles", twice(0xBD, Hex("20 00  0F10 0001 0002 0A04  0F80 0001 0000  FF  0000 0000")),
       ESType::kDvbSubtitle},
      {"one PES packet", Multiplex().AddPes(kPid, Pes(0xC0, Bytes(400, 0))).bytes(), ESType::kAnyAudio},
      {"one packet", Multiplex().AddPes(kPid, Pes(0xE0, body)).bytes(), ESType::kNone},
      {"one packet, and one that does not follow it",
       Join({Packet({kPid, 0, true}, Pes(0xE0, body)), Packet({kPid, 2}, body)}), ESType::kNone},
      // A header that its packet's end cuts off, or that leaves too little behind it, goes on in the next packet.
      {"video with its header cut", Multiplex().AddPesCut(kPid, Pes(0xE0, body, 9'000), 4).bytes(), ESType::kAnyVideo},
      {"audio with its header cut before the stream_id", Multiplex().AddPesCut(kPid, Pes(0xC0, body), 3).bytes(),
       ESType::kAnyAudio},
      {"private_stream_1 with its AC-3 frame in the next packet",
       Multiplex().AddPesCut(kPid, Pes(0xBD, ac3), 9).bytes(), ESType::kAc3},
      {"a cut header, and a packet that does not follow it",
       Join({Packet({kPid, 0, true}, ByteSpan(Pes(0xE0, body)).first(4)), Packet({kPid, 2}, body)}), ESType::kNone},
      {"a cut header, and a new unit start",
       Join({Packet({kPid, 0, true}, ByteSpan(Pes(0xE0, body)).first(4)), Packet({kPid, 1, true}, body)}),
       ESType::kNone},
  };
  // Behind the last packet, so that the parser sees it whole.
  const Bytes null_packet = Packet({kNullPid}, {});
  for (const auto& c : cases) {
    const Bytes bytes = Join({c.packets, null_packet});
    TransportRig<TSTransportStream> rig;
    rig.stream().EnableAutoCreate();
    const auto streams = rig.Push(bytes).GetPIDStreams();
    ASSERT_EQ(streams.size(), c.requested == ESType::kNone ? 0u : 1u) << c.name;
    if (!streams.empty()) {
      EXPECT_EQ(streams[0]->GetRequestedType(), c.requested) << c.name;
    }
  }
  TransportRig<TSTransportStream> rig;
  EXPECT_TRUE(rig.Push(Join({twice(0xE0), null_packet})).GetPIDStreams().empty());
}

TEST(TransportStream, HoldsAPesHeaderThatItsPacketCutsOffOnlyTillThePidsNextPacket) {
  // Unit starts that each begin a PES header and leave it to the next packet, which is a unit start too.
  const auto cut_starts = [](size_t count, uint8_t first_counter) {
    Bytes bytes;
    for (size_t i = 0; i < count; ++i) {
      Append(bytes, Packet({kPid, static_cast<uint8_t>(first_counter + i), true}, Hex("000001E0")));
    }
    return bytes;
  };
  const auto allocations = [&](bool cut) {
    TransportRig<TSTransportStream> rig;
    rig.stream().EnableAutoCreate();
    rig.Push(cut_starts(1, 0));
    const Bytes bytes = cut ? cut_starts(1'000, 1) : Multiplex().AddPes(kNullPid, Bytes(1'000 * 184, 0xFF)).bytes();
    const int64_t before = AllocationCount();
    EXPECT_TRUE(rig.Push(bytes, bytes.size()).GetPIDStreams().empty());
    return AllocationCount() - before;
  };
  // As many null packets show what the push itself costs.
  EXPECT_EQ(allocations(true), allocations(false));
}

TEST(TransportStream, WaitsElevenRepeatsForAMissingPmt) {
  for (const int repeats : {10, 11}) {
    Multiplex mux;
    mux.AddSection(0, Pat({{0, kNitPid}, {1, kPmtPid}, {2, 0x21}}));
    for (int i = 0; i < repeats; ++i) mux.AddSection(kPmtPid, Pmt(1, kPid, {{0x03, kPid}, {0x84, 0x101}}));
    TransportRig rig;
    EXPECT_EQ(rig.Push(mux.bytes()).IsDetected(false), repeats == 11);
    rig.stream().ResetPMTReceived();
    EXPECT_FALSE(rig.stream().IsDetected(false));
    EXPECT_TRUE(rig.stream().IsDetected(true));
  }
}

TEST(TransportStream, GivesUpOnAScrambledPidAfterASecond) {
  for (const uint64_t span : {13'500'000, 40'500'000}) {
    TransportRig<TSTransportStream> rig;
    rig.Push(Program({{0x02, kPid}, {0x06, 0x101, Hex("5600")}}).bytes());  // Teletext is detected without a packet.
    rig.Push(With(Packet({.pid = kPid, .continuity = 0, .pcr = 1000}, Bytes(9, 1)), 3, 0x80));
    rig.Push(With(Packet({.pid = kPid, .continuity = 1, .pcr = 1000 + span}, Bytes(9, 2)), 3, 0x80));
    EXPECT_EQ(rig.stream().IsDetectionComplete(false), span > 27'000'000);
    EXPECT_TRUE(rig.stream().IsDetectionComplete(true));
  }
}

// PMT repeats count towards giving up on a silent stream only while some stream has had payload: not once the only
// such stream has left, but once the first payload comes after repeats that did not count.
TEST(TransportStream, CountsPmtRepeatsOnlyWhileAStreamHasHadPayload) {
  constexpr uint16_t kSilentPid = 0x102;
  const PmtElement teletext{0x06, kPid, Hex("5600")}, other_teletext{0x06, 0x101, Hex("5600")};
  const PmtElement silent{0x03, kSilentPid};
  const auto repeats = [](int count, uint8_t version, const std::vector<PmtElement>& elements) {
    Multiplex mux;
    for (int i = 0; i < count; ++i) mux.AddSection(kPmtPid, Pmt(1, kSilentPid, elements, version));
    return mux.bytes();
  };
  const Bytes payload = Packet({kPid, 0, true}, Pes(0xBD, Bytes(40, 0x10)));
  enum class Then { kStays, kLeaves, kComesLate };
  for (const Then then : {Then::kStays, Then::kLeaves, Then::kComesLate}) {
    SCOPED_TRACE(static_cast<int>(then));
    TransportRig<TSTransportStream> rig;
    rig.Push(Program({teletext, other_teletext, silent}).bytes());
    if (then == Then::kComesLate) rig.Push(repeats(3, 0, {teletext, other_teletext, silent}));
    rig.Push(payload);
    ASSERT_TRUE(rig.stream().GetPIDStreams().front()->HasSeenPayload());
    const uint8_t version = then == Then::kLeaves ? 1 : 0;
    const std::vector<PmtElement> now =
        then == Then::kLeaves ? std::vector{other_teletext, silent} : std::vector{teletext, other_teletext, silent};
    rig.Push(repeats(11, version, now));
    EXPECT_EQ(rig.stream().IsDetectionComplete(false), then == Then::kStays || then == Then::kComesLate);
  }
}

TEST(StreamClassification, GoesByStreamTypeThenDescriptorsThenLanguage) {
  const std::string language = "0A04 656E6700";
  const auto registration = [](const std::string& body) { return ToHex(Descriptor(0x05, Ascii(body))); };
  const std::string hdmv = registration("HDMV");
  const std::string dts = "7B07 8005 06E4 080C 00";  // EN 300 468, G.2: 48 kHz, 512 samples, 3/2 with LFE
  const struct {
    uint8_t stream_type;
    std::string descriptors;
    std::optional<ESType> requested;
    std::string program_info;
  } cases[] = {
      {0x04, "6A00", ESType::kMpegAudio},
      {0x05, "", {}},
      {0x05, language + "6F00", ESType::kAit},
      {0x06, "5201 00", {}},
      {0x06, language, ESType::kAc3},
      {0x06, "6A00 5600", ESType::kTeletext},
      {0x06, "5900", ESType::kDvbSubtitle},
      {0x06, registration("BSSD"), ESType::kAes3},
      {0x06, language + registration("DTS2"), ESType::kDts},
      {0x06, language + registration("HEVC"), ESType::kHevc},
      {0x06, language + "1C01 50", ESType::kAacAdts},
      {0x06, "0502 4143" + language, {}},  // The loop ends at the malformed registration.
      {0x0B, "", ESType::kDsmcc},
      {0x10, language, ESType::kNone},
      {0x1C, language, ESType::kNone},
      {0xEA, language, ESType::kNone},
      {0x80, hdmv, ESType::kLpcmHdmv},
      {0x80, registration("HDMV\xFF\x80\x31\x7F"), ESType::kLpcmHdmv},
      {0x84, language, {}},
      {0x85, "", ESType::kDtsHd},
      {0x86, "", ESType::kSpliceInfo},
      {0x86, registration("HDMV"), ESType::kDtsHd},
      {0x90, "", ESType::kPgs},
      {0xA1, "7A00", ESType::kAc3},
      // DVB's DTS signalling (EN 300 468, annex G), also beside a language.
      {0x06, dts, ESType::kDts},
      {0x06, language + dts, ESType::kDts},
      {0x06, "7F02 0E07" + language, ESType::kDtsHd},
      {0x06, dts + "7F03 2100 00", ESType::kDtsHd},
      {0x06, "7F02 0607", {}},  // a supplementary_audio_descriptor says nothing of the codec
      {0x06, registration("DTS1"), ESType::kDts},
      // DVB's AAC_descriptor (EN 300 468, H.2.1): HE-AAC at level 2.
      {0x06, "7C01 58", ESType::kAacAdts},
      {0x06, language + "7C01 58", ESType::kAacAdts},
      // A registration in program_info holds for each stream without one of its own.
      {0x80, "", ESType::kLpcmHdmv, hdmv},
      {0x80, "", ESType::kLpcmHdmv, registration("HDMV\xFF\x1B\x61\x3F") + "8804 0FFF FCFC"},
      {0x81, "", ESType::kAc3, hdmv},
      {0x82, "", ESType::kDts, hdmv},
      {0x83, "", ESType::kLpcmDvd},
      {0x83, "", ESType::kTrueHd, hdmv},
      {0x84, "", ESType::kAc3, hdmv},
      {0x84, registration("EAC3"), ESType::kAc3},
      {0x84, registration("EAC3"), ESType::kAc3, hdmv},
      {0x85, "", ESType::kDtsHd, hdmv},
      {0x86, "", ESType::kDtsHd, hdmv},
      {0x86, registration("CUEI"), ESType::kSpliceInfo, hdmv},
      {0xA1, "", ESType::kAc3, hdmv},
      {0xA2, "", {}},
      {0xA2, "", ESType::kDtsHd, hdmv},
      {0x1B, "", ESType::kH264, hdmv},
      {0x06, "", ESType::kAc3, registration("AC-3")},
      {0x06, "", {}, registration("CUEI")},
  };
  for (const auto& c : cases) {
    TransportRig<TSTransportStream> rig;
    Multiplex mux;
    mux.AddSection(0, Pat({{1, kPmtPid}}))
        .AddSection(kPmtPid, Pmt(1, kPid, {{c.stream_type, kPid, Hex(c.descriptors)}}, 0, Hex(c.program_info)));
    const auto streams = rig.Push(mux.bytes()).GetPIDStreams();
    const auto requested = streams.empty() ? std::nullopt : std::optional(streams[0]->GetRequestedType());
    EXPECT_EQ(requested, c.requested) << +c.stream_type << " " << c.descriptors << " in " << c.program_info;
  }

  TSTablePMTDescriptors digest;
  EXPECT_TRUE(digest.Parse(Hex(language + "7C03 58 80 05")));
  EXPECT_EQ(digest.language, Hex("656E6700"));
  EXPECT_EQ(std::tuple(digest.profile_and_level, digest.AAC_type), std::tuple(0x58, 5));
  digest.codes.push_back(DescriptorCode::kPrivateData);
  EXPECT_EQ(RequestedTypeOf(0x15, digest), ESType::kPrivateData);
}

}  // namespace
}  // namespace test
