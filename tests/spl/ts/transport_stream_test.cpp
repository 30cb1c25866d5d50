#include <gtest/gtest.h>

#include "spl/h264/descriptor.h"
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
  const struct {
    const char* name;
    std::vector<Bytes> packets;
    std::string payload;
    std::vector<size_t> discontinuities;
    uint64_t lost;
  } cases[] = {
      {"counter wraps", {Start(15, "a"), More(0, "b")}, "ab", {}, 0},
      {"removed", {Start(3, "a"), More(4, "b"), More(6, "d")}, "abd", {2}, 1},
      {"repeated", {Start(3, "a"), Start(3, "a"), More(4, "b"), More(4, "b"), More(5, "b")}, "abb", {}, 0},
      {"counter stands still", {Start(0, "a"), More(0, "b"), More(0, "c")}, "abc", {}, 0},
      {"no payload", {Start(3, "a"), More(3, ""), More(4, "b")}, "ab", {}, 0},
      {"gap shows without payload", {Start(3, "a"), More(5, ""), More(6, "d")}, "ad", {1}, 1},
      {"transport error", {Start(3, "a"), With(More(4, "b"), 1, 0x80), More(5, "c")}, "ac", {1}, 1},
      {"scrambled", {Start(3, "a"), With(More(4, "b"), 3, 0x80), More(5, "c")}, "ac", {}, 0},
      {"bad PES header",
       {Start(3, "a"), With(More(4, std::string("\0\0\1junk", 7)), 1, 0x40), More(5, "b"), Start(6, "c")},
       "ac",
       {1},
       0},
      // A bit error may set payload_unit_start_indicator in a packet that continues the PES packet.
      {"unit start without start code", {Start(3, "a"), With(More(4, "junk"), 1, 0x40), More(5, "b")}, "ajunkb", {}, 0},
      {"padding",
       {Start(3, "a"), Packet({kPid, 4, true}, Hex("000001BE0002FF")), More(5, "b"), Start(6, "c")},
       "ac",
       {},
       0},
  };
  // A repeat may come in the next push, after the caller has overwritten the bytes of the first.
  for (const size_t push_size : {size_t{1}, size_t{188}, size_t{1} << 20}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in pushes of " + std::to_string(push_size));
      TransportRig rig;
      rig.Push(Program().bytes(), push_size);
      RecordingStream& stream = rig.Push(Join(c.packets), push_size);
      EXPECT_EQ(stream.tracks[kPid].payload, Ascii(c.payload));
      EXPECT_EQ(stream.tracks[kPid].discontinuities, c.discontinuities);
      EXPECT_EQ(stream.GetLostCount(), c.lost);
      EXPECT_EQ(stream.GetLostCount(kPid), c.lost);
      EXPECT_EQ(stream.GetScrambledCount(), c.name == std::string("scrambled"));
    }
  }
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

TEST(TransportStream, CreatesOneStreamPerPidAndProgramUpToALimit) {
  TransportRig<TSTransportStream> rig;
  TSTransportStream& stream = rig.stream();
  auto* mapped = SPL::AllocateRegistered<TSStreamPID>(kPid, 0xFFFF, 0, ESType::kNone);
  stream.AddChild(mapped);
  stream.AddPIDStream(mapped);
  Multiplex mux = Program();
  rig.Push(
      mux.AddSection(kPmtPid, Pmt(1, kPid, {{0x03, kPid}})).AddSection(kPmtPid, Pmt(2, kPid, {{0x03, kPid}})).bytes());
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

TEST(TransportStream, CreatesStreamsForUnlistedPidsOnlyWhenAsked) {
  const Bytes body(40, 0);
  Multiplex mux;
  // A packet alone on its PID is what a bit error in the PID of another makes.
  mux.AddPes(0x33, Pes(0xE0, body));
  for (int i = 0; i < 2; ++i)
    mux.AddPes(0x30, Pes(0xE0, body)).AddPes(0x31, Pes(0xC0, body)).AddPes(0x32, Pes(0xBD, body));
  const Bytes bytes = mux.bytes();
  TransportRig<TSTransportStream> rig;
  EXPECT_TRUE(rig.Push(bytes).GetPIDStreams().empty());
  rig.stream().EnableAutoCreate();
  const auto streams = rig.Push(bytes).GetPIDStreams();
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0]->GetRequestedType(), ESType::kAnyVideo);
  EXPECT_EQ(streams[1]->GetRequestedType(), ESType::kAnyAudio);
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

TEST(StreamClassification, GoesByStreamTypeThenDescriptorsThenLanguage) {
  const std::string language = "0A04 656E6700";
  const auto registration = [](const std::string& body) { return ToHex(Descriptor(0x05, Ascii(body))); };
  const struct {
    uint8_t stream_type;
    std::string descriptors;
    std::optional<ESType> requested;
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
      {0x80, registration("HDMV"), {}},
      {0x80, registration("HDMV\xFF\x80\x31\x7F"), ESType::kLpcmHdmv},
      {0x84, language, {}},
      {0x85, "", ESType::kDtsHd},
      {0x86, "", ESType::kSpliceInfo},
      {0x86, registration("HDMV"), ESType::kDtsHd},
      {0x90, "", ESType::kPgs},
      {0xA1, "7A00", ESType::kAc3},
  };
  for (const auto& c : cases) {
    TransportRig<TSTransportStream> rig;
    const auto streams = rig.Push(Program({{c.stream_type, kPid, Hex(c.descriptors)}}).bytes()).GetPIDStreams();
    const auto requested = streams.empty() ? std::nullopt : std::optional(streams[0]->GetRequestedType());
    EXPECT_EQ(requested, c.requested) << +c.stream_type << " " << c.descriptors;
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
