/*
 * Feeds packets into a transport-stream reader through `TsClient` and compares the events, tables
 * and payloads that come back with fixed values or with what ffmpeg, ffprobe and tshark report. A
 * test announces an element with a PAT and a PMT or plays a whole file, then inspects
 * `client.units` and the parsed tables. What `on_event` returns steers the reader:
 * `SR_RESULT_ATTACH_STREAM` asks for a nested reader on the current PID, and 0 attaches nothing.
 * The tests that attach therefore set their handler before they send the PMT.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "bitstream/jpegxs/frames.h"
#include "bitstream/readers/stream_index.h"
#include "bitstream/ts_reader/ts_client.h"

namespace bitstream {
namespace {

using namespace test;

constexpr uint16_t kPid = 0x100;

void Announce(TsClient& client, uint8_t stream_type) {
  client.Send(0, Pat({{1, 0x20}}));
  client.Send(0x20, Pmt(1, kPid, {{stream_type, kPid, {}}}));
}

/// Keeps the PES payloads of PIDs without anything attached in `units`.
void RecordPesData(TsClient& client, uint16_t pid) {
  // Replaces the handler set before. The bytes are copied into `units` while the event is handled,
  // and the return value 0 attaches nothing, so the payload keeps coming as PES data events.
  client.on_event = [&client, pid](uint32_t event) {
    const StreamReaderChunk* chunk = nullptr;
    if (event == SR_EVENT_TS_PES_DATA && client.I32(SR_PARAM_TS_CURRENT_PID) == pid &&
        client.api->GetData(client.reader, &chunk) == kOk) {
      client.units.push_back({Bytes(chunk->data, chunk->data + chunk->size), chunk->time});
    }
    return 0;
  };
}

Bytes AllBytes(const TsClient& client) {
  Bytes bytes;
  for (const auto& unit : client.units) Append(bytes, unit.bytes);
  return bytes;
}

TEST(TsStreams, AreClassifiedByTypeAndDescriptors) {
  using enum PayloadKind;
  // Each row is one version of the same PMT, with descriptors in hex. Type 0x86 alone yields no
  // payload kind, but SCTE-35 sections once the program descriptors hold `0504 43554549`; type
  // 0x81 stays AC-3 beside those same bytes.
  const struct {
    uint8_t type;
    const char* descriptors;
    const char* program_descriptors;
    PayloadKind kind;
    MediaFormat format;
  } cases[] = {
      {0x1B, "", "", kPes, FORMAT_AVC},
      {0x05, "6f00", "", kSection, FORMAT_DVB_AIT},
      {0x06, "", "", kT2mi, FORMAT_DVB_T2MI},
      {0x06, "7f04 11000000", "", kT2mi, FORMAT_DVB_T2MI},
      {0x06, "6a01 00", "", kPes, FORMAT_AC3},
      {0x06, "5600 5900", "", kPes, FORMAT_DVB_SUB},
      {0x86, "", "", kNone, 0},
      {0x86, "", "0504 43554549", kSection, FORMAT_SCTE35},
      {0x81, "", "0504 43554549 0504 48444d56", kPes, FORMAT_AC3},
      {0x0B, "", "", kNone, 0},
  };
  TsClient client;
  client.Send(0, Pat({{1, 0x20}}));
  // Doubles as the row number in the trace. Row 0 carries version 0 and row 9 version 9, so no PMT
  // passes for a repetition of the one before.
  uint8_t version = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(int{version});
    client.Send(0x20, Pmt(1, kPid, {{c.type, kPid, Hex(c.descriptors)}}, version++, Hex(c.program_descriptors)));
    EXPECT_EQ(client.pmt(1).elements.at(0).payload_kind, c.kind);
    EXPECT_EQ(client.pmt(1).elements.at(0).format, c.format);
    const auto& psi = client.psi();
    // The one program has one element, so each count is 0 or 1 and a bool can stand for it. A
    // count left over from the previous row would show here.
    EXPECT_EQ(psi.video_program_count, IsPictureFormat(c.format));
    EXPECT_EQ(psi.audio_program_count, IsAudioFormat(c.format));
    EXPECT_EQ(psi.other_program_count, ClassOf(c.format) == MediaClass::kOther);
  }
  EXPECT_EQ(client.Count(SR_EVENT_TS_PMT_STREAM), std::size(cases) - 1);  // Not for the second T2-MI.
}

TEST(TsStreams, PayloadsAndTimesEqualFfmpegs) {
  TsClient client;
  RecordPesData(client, kPid);
  client.PutAll(ReadFile(TwoPrograms()));
  EXPECT_EQ(AllBytes(client), StreamBytes(TwoPrograms(), "v:0"));

  std::vector<int64_t> expected, times;
  for (const Record& packet : Ffprobe(TwoPrograms(), "-show_packets -select_streams v")) {
    expected.push_back(packet.Number("pts"));
  }
  for (const auto& unit : client.units) {
    if (unit.time != TsClient::kNoTime) times.push_back(unit.time);
  }
  EXPECT_EQ(times, expected);
}

// The header takes 19 bytes: 9 fixed ones and 5 for each of two timestamps. At cut 19 the first
// packet holds the header alone, and must add no empty unit.
TEST(TsStreams, APesHeaderMaySpanPackets) {
  const Bytes pes = Pes(0xE0, Ascii("payload"), 9000, 3000);
  TsClient client;
  Announce(client, 0x02);
  RecordPesData(client, kPid);
  uint8_t counter = 0;
  // Good and bad units share one counter, so continuity holds throughout: 15 is followed by 0,
  // even where the `uint8_t` wraps, as 256 is a multiple of 16.
  const auto send = [&](bool start, ByteSpan payload) {
    return client.SendPackets(Packet({kPid, static_cast<uint8_t>(counter++ % 16), start}, payload));
  };
  for (size_t cut = 1; cut <= 19; ++cut) {
    send(true, ByteSpan(pes).first(cut));
    send(false, ByteSpan(pes).subspan(cut));
  }
  EXPECT_EQ(client.units, std::vector(19, TsClient::Unit{Ascii("payload"), 9000}));
  EXPECT_EQ(client.I32(SR_PARAM_TS_PES_PAYLOAD_LENGTH), 7u);

  // The first cannot begin the prefix 000001, the second has the stream_id of padding, and the
  // third lacks the bits `10` that must follow the length.
  for (const char* bad : {"0001", "000001 be", "000001 e0 0000 00 00 00"}) {
    EXPECT_EQ(send(true, Hex(bad)), Events{SR_EVENT_TS_UNIT_ERROR}) << bad;
    // This packet holds a whole PES packet but does not start a unit, so after the error it is
    // passed over without an event.
    EXPECT_EQ(send(false, pes), Events{});
  }
  send(true, Hex("000001 e0 0000 80 40 00 aa"));  // The forbidden PTS_DTS_flags.
  EXPECT_EQ(client.units.back(), (TsClient::Unit{Hex("aa"), TsClient::kNoTime}));
}

TEST(TsStreams, ANestedReaderAnswersForItselfAndDescribesItsElement) {
  TsClient client;
  client.Set(SR_PARAM_PASSTHROUGH, 77);
  client.on_event = [&](uint32_t event) {
    // During these two events the outer reader answers for the nested one. Once the file is
    // through, the same `SR_PARAM_FORMAT` gives `FORMAT_M2TS` again.
    if (event == SR_EVENT_STREAM_ATTACHED || event == SR_EVENT_HAVE_DATA) {
      EXPECT_EQ(client.I32(SR_PARAM_FORMAT), FORMAT_AC3);
      EXPECT_EQ(client.I32(SR_PARAM_PID), 0x102u);
      EXPECT_EQ(client.I32(SR_PARAM_PASSTHROUGH), 77u);
      EXPECT_TRUE(client.I64(SR_PARAM_TS_PACKET_INDEX));
    }
    return client.I32(SR_PARAM_TS_PID_FORMAT) == FORMAT_AC3 ? SR_RESULT_ATTACH_STREAM : 0;
  };
  client.PutAll(ReadFile(TwoPrograms()));
  EXPECT_EQ(AllBytes(client), StreamBytes(TwoPrograms(), "a:1"));
  EXPECT_EQ(client.pmt(2).elements.at(0).audio_info, (AudioInfo{48000, FORMAT_AC3, 2}));
  EXPECT_EQ(client.I32(SR_PARAM_FORMAT), FORMAT_M2TS);
}

TEST(TsStreams, OfRealCapturesGiveFfprobesAudioFormatsAndFrames) {
  SKIP_WITHOUT_CORPUS();
  // The LATM capture signals HE-AAC in mono, which ffmpeg decodes to stereo in case there is parametric stereo.
  const std::tuple<const char*, uint16_t, int32_t> streams[] = {
      {"latm.ts", 0x100, 1}, {"mpeg2-mp2.ts", 0x1001, 0}, {"mpeg2-dts.ts", 0x1101, 0}};
  for (const auto& [name, pid, coded_channels] : streams) {
    SCOPED_TRACE(name);
    const std::string path = CorpusPath(std::string("streams/") + name);
    const Record probed = Ffprobe(path, "-show_streams -select_streams i:" + std::to_string(pid)).at(0);
    TsClient client;
    size_t frames = 0;
    client.on_event = [&](uint32_t event) {
      if (event == SR_EVENT_HAVE_DATA && client.I32(SR_PARAM_PID) == pid) ++frames;
      const bool audio = event == SR_EVENT_TS_PMT_STREAM && IsAudioFormat(*client.I32(SR_PARAM_TS_PID_FORMAT));
      return audio ? SR_RESULT_ATTACH_STREAM : 0;
    };
    client.PutAll(ReadFile(path), 1000);
    // The programs read next are those of the selected PID, so the selection comes first. The set
    // is ordered, so `begin()` gives the lowest program number.
    client.Select(pid);
    const auto& elements = client.pmt(*client.Object<std::set<uint16_t>>(SR_PARAM_TS_PROGRAMS)->begin()).elements;
    const auto element = std::ranges::find(elements, pid, &ProgramMapSection::Element::elementary_PID);
    ASSERT_NE(element, elements.end());
    EXPECT_EQ(element->audio_info.sample_rate, probed.Number("sample_rate"));
    EXPECT_EQ(element->audio_info.channel_count, coded_channels ? coded_channels : probed.Number("channels"));

    // Frames count from the first PES packet after the first PMT, and ffprobe also counts a last one that is cut off.
    const int64_t pmt_position = (Tshark(path, "mpeg_pmt", {"frame.number"}).at(0).Number("frame.number") - 1) * 188;
    // Starting at -.5 with a tolerance of .5 accepts either count of the last packet: 100 packets
    // give 99.5, which 99 and 100 frames both match.
    double probed_frames = -.5;
    for (const Record& packet : Ffprobe(path, "-show_packets -select_streams i:" + std::to_string(pid))) {
      probed_frames += !packet.Has("pos") || packet.Number("pos") > pmt_position;  // The last may have none.
    }
    EXPECT_NEAR(static_cast<double>(frames), probed_frames, .5);
  }
}

TEST(TsStreams, AreIndexedOnlyWhenTheIndexIsOnAndTheirReadersKeepOne) {
  TsClient client;
  const auto* index = client.Object<const index::TsIndex>(SR_PARAM_INDEX);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->format, FORMAT_M2TS);
  EXPECT_FALSE(index->enabled);
  client.Set(SR_PARAM_INDEX_ENABLE, 2);
  EXPECT_EQ(client.I32(SR_PARAM_INDEX_ENABLE), 1u);
  EXPECT_TRUE(index->enabled);

  // The audio readers keep no index, so they are attached and fed but not indexed.
  client.on_event = [&](uint32_t event) {
    const bool audio = event == SR_EVENT_TS_PMT_STREAM && IsAudioFormat(*client.I32(SR_PARAM_TS_PID_FORMAT));
    return audio ? SR_RESULT_ATTACH_STREAM : 0;
  };
  client.PutAll(ReadFile(TwoPrograms()));
  EXPECT_EQ(client.Count(SR_EVENT_STREAM_ATTACHED), 2u);
  EXPECT_TRUE(index->streams().empty());
  rapidjson::Document json;
  index->ToJson(json, json.GetAllocator());
  // `IsObject` goes first because RapidJSON asserts in `ObjectEmpty` on other values. A new
  // document is null, so `ToJson` must have made it an object.
  EXPECT_TRUE(json.IsObject() && json.ObjectEmpty());
}

TEST(TsStreams, AParserSeesUntimedUnitsAndIsReplacedWithTheFormat) {
  TsClient client;
  client.on_event = [](uint32_t event) { return event == SR_EVENT_TS_PMT_STREAM ? SR_RESULT_ATTACH_STREAM : 0; };
  Announce(client, 0x32);
  const Bytes codestream = XsCodestream().Pack();
  client.SendPes(kPid, Pes(0xBD, Join({XsHeader(), codestream})));
  client.SendPes(kPid, Pes(0xBD, Join({XsHeader(), codestream}), 500));
  client.End();
  EXPECT_EQ(client.units, (std::vector<TsClient::Unit>{{codestream, TsClient::kNoTime}, {codestream, 500}}));

  const auto stream_events = [&](uint8_t type, uint8_t version) {
    // Drops the events of the PMT itself and keeps those of the stream. At least three must have
    // been raised, hence a new version in each call.
    const Events events = client.Send(0x20, Pmt(1, kPid, {{type, kPid, {}}}, version));
    return Events(events.begin() + 3, events.end());
  };
  EXPECT_EQ(stream_events(0x03, 1),
            (Events{SR_EVENT_TS_PMT_STREAM, SR_EVENT_STREAM_DETACHED, SR_EVENT_STREAM_ATTACHED}));
  // The handler asks to attach here too, but for type 0x10 the old reader goes and none takes its
  // place.
  EXPECT_EQ(stream_events(0x10, 2), (Events{SR_EVENT_TS_PMT_STREAM, SR_EVENT_STREAM_DETACHED}));
  client.Select(kPid);
  client.Set(SR_PARAM_TS_PID_FORMAT, FORMAT_AC3);
  // Once the client has set the PID's format itself, a PMT with another type raises no stream
  // event.
  EXPECT_EQ(stream_events(0x03, 3), Events{});
  client.End();
}

}  // namespace
}  // namespace bitstream
