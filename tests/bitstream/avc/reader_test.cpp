/*
 * Drives the AVC stream reader as a client would: parameters are set, bytes are put in, and the
 * units, events and queried values that come out are compared. The expected results come from
 * ffprobe, from the input itself, or from units that a first reader has cut and a second one is
 * then fed. Options are set before the data they should act on. Event callbacks run while the
 * reader works, so they can query the current unit, and their return value can change what is
 * output. Shared helpers hold the checks that are common to several formats.
 */
#include "bitstream/readers/avc_stream_reader.h"

#include <gtest/gtest.h>

#include <map>

#include "bitstream/avc/streams.h"
#include "bitstream/support/nal_reader_check.h"
#include "bitstream/support/trace_check.h"
#include "support/log_capture.h"

namespace bitstream {
namespace {

using namespace test;

/// x264's B-frames with pyramid, interlaced (adaptive frame/field) coding, and several slices to a picture, in
/// transport streams.
std::vector<std::string> Encoded() {
  return TransportStreams(
      X264Arguments,
      {{"-bf 3", "b-pyramid=normal"}, {"-flags +ildct+ilme -bf 2", "tff=1:pic-struct=1"}, {"-bf 1", "slices=4"}});
}

TEST(AvcReader, CutsUnitsAsFfmpegDoesWithTheirTimesTypesAndFormat) {
  for (const std::string& path : Encoded()) {
    SCOPED_TRACE(path);
    ExpectProbedUnits(FORMAT_AVC, ProbedVideo(path));
  }
}

TEST(AvcReader, IndexesEachUnitWithFfprobesTimesAndKeys) {
  const ProbedVideo video(Encoded()[0]);
  ReaderClient client(FORMAT_AVC);
  // The index is switched on before the first packet, so that it has a record for every one of
  // them.
  client.api->SetParamI32(client.reader, SR_PARAM_INDEX_ENABLE, 1);
  for (const auto& packet : video.packets) {
    // The decoding time comes as the transport-stream reader gives it.
    client.api->SetParamI64(client.reader, SR_PARAM_AUX_TIME, static_cast<uint64_t>(packet.dts));
    client.Put(packet.bytes, packet.pts);
  }
  // No later unit marks the end of the last one, so the stream must be closed before the records
  // are counted.
  client.End();
  const auto* index = client.Object<index::VideoIndex>(SR_PARAM_INDEX);
  ASSERT_NE(index, nullptr);
  // The sizes must agree before the loop, which uses one index for both lists.
  ASSERT_EQ(index->frames().size(), video.packets.size());
  for (size_t i = 0; i < video.packets.size(); ++i) {
    const index::VideoIndex::FrameRecord& frame = index->frames()[i];
    EXPECT_EQ(frame.size, video.packets[i].bytes.size()) << i;
    EXPECT_EQ(frame.pts, video.packets[i].pts) << i;
    EXPECT_EQ(frame.dts, video.packets[i].dts) << i;
    EXPECT_EQ(frame.key, video.packets[i].key) << i;
  }
  EXPECT_EQ(index->formats().size(), 1u);
}

TEST(AvcReader, CapturesAgreeWithFfprobe) {
  SKIP_WITHOUT_CORPUS();
  // Field pictures, which start with neither a delimiter nor parameter sets.
  const std::string path = CorpusPath("streams/h264-eac3.ts");
  ExpectProbedUnits(FORMAT_AVC, ProbedVideo(path), true);
  ExpectFaithfulOutput(FORMAT_AVC, ElementaryStream(path), 4, true);
}

TEST(AvcReader, OutputDecodesAsTheInputInEveryFraming) {
  for (const std::string& path : Encoded()) {
    SCOPED_TRACE(path);
    ExpectFaithfulOutput(FORMAT_AVC, ElementaryStream(path));
  }
}

TEST(AvcReader, InsertsParameterSetsWhereDecodingCanStart) {
  ExpectHeadersAtRandomAccess(FORMAT_AVC, X264("-bf 2", "aud=1"));
}

TEST(AvcReader, GathersWhatADecoderNeedsAtAFormatChange) { ExpectCodecSpecificData(FORMAT_AVC, X264("-bf 0")); }

TEST(AvcReader, RecoversFromJunkInMidStream) { ExpectRecoveryFromJunk(FORMAT_AVC, X264("-bf 2")); }

TEST(AvcReader, VerifiesTheHrdOfEachUnitThatAPictureTimingTimes) {
  // A buffering period under an SPS that signals no HRD starts the clock, but gives no schedule to check.
  const Bytes period = {0, 0, 0, 1, 0x06, 0x00, 0x01, 0xC0, 0x80};
  const struct {
    std::string parameters;
    Bytes after_pps;
    uint32_t nal_verdict;
  } cases[] = {
      {"nal-hrd=vbr:vbv-maxrate=300:vbv-bufsize=150", {}, kHrdConforming},
      {"pic-struct=1", period, kHrdNotChecked},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters);
    const Bytes encoded = ReadFile(X264("-b:v 300k", c.parameters));
    Bytes stream;
    bool inserted = false;
    for (ByteSpan nal : NalUnitsOf(encoded)) {
      Append(stream, nal);
      // A start code has three or four bytes: if the third byte is 1, the NAL header is at index
      // 3, otherwise at 4. Its low five bits are the type.
      const bool pps = (nal[nal[2] == 1 ? 3 : 4] & 0x1F) == AVC_NALU_PPS;
      // The exchange runs only for a PPS and returns the old value, so the message goes in once,
      // behind the first PPS. By then the SPS that it refers to has been read.
      if (pps && !std::exchange(inserted, true)) Append(stream, c.after_pps);
    }
    const LogCapture log;
    ReaderClient client(FORMAT_AVC);
    client.api->SetParamI32(client.reader, SR_PARAM_HRD_VERIFY, 1);
    client.PutAll(stream);
    EXPECT_EQ(client.I32(SR_PARAM_HRD_NAL_VERDICT), c.nal_verdict);
    EXPECT_EQ(client.I32(SR_PARAM_HRD_VCL_VERDICT), kHrdNotChecked);
    EXPECT_FALSE(log.Contains("pic_timing is unitialized"));
  }
}

}  // namespace
}  // namespace bitstream

namespace bitstream {
namespace {

using namespace test;

/// The access units of a short stream, as the reader cuts it.
std::vector<Bytes> Units(const std::string& path) {
  ReaderClient client(FORMAT_AVC);
  client.PutAll(ReadFile(path));
  std::vector<Bytes> units;
  // The bytes are copied, because the client that holds them ends with this function.
  for (const auto& unit : client.units) units.push_back(unit.bytes);
  return units;
}

TEST(AvcReader, StartsAtAnOpenGopPictureWithoutTheLeadingPicturesBeforeIt) {
  // An I picture that is no IDR, with two B pictures behind it that are shown before it.
  ReaderClient plain(FORMAT_AVC);
  std::vector<std::pair<uint32_t, uint32_t>> pictures;  // Type and flags.
  // One entry is added for each unit delivered, which keeps `pictures` in step with the units, so
  // one index serves both.
  plain.on_event = [&](uint32_t event) {
    if (event == SR_EVENT_HAVE_DATA) {
      pictures.emplace_back(*plain.I32(SR_PARAM_PICTURE_TYPE), *plain.I32(SR_PARAM_PICTURE_FLAGS));
    }
    return 0;
  };
  plain.PutAll(ReadFile(X264("-bf 2", "open-gop=1")));
  const std::vector<Bytes> units = plain.UnitBytes();
  const auto is = [&](size_t i, PictureType type) { return pictures[i].first == static_cast<uint32_t>(type); };
  // The search starts at 1 because unit 0 is the IDR picture that carries the parameter sets. The
  // bound `start + 3` keeps both B pictures and at least one unit after them in range.
  size_t start = 1;
  while (start + 3 < pictures.size() && !(is(start, PictureType::kI) && !(pictures[start].second & PIC_FLAG_IDR) &&
                                          is(start + 1, PictureType::kB) && is(start + 2, PictureType::kB))) {
    ++start;
  }
  ASSERT_LT(start + 3, pictures.size());

  Bytes sets;  // The stream's parameter sets come with its IDR pictures only.
  for (ByteSpan nal : NalUnitsOf(units[0])) {
    if (InRange(nal[nal[2] == 1 ? 3 : 4] & 0x1F, AVC_NALU_SPS, AVC_NALU_PPS)) Append(sets, nal);
  }
  Bytes joined = sets;
  for (size_t i = start; i < units.size(); ++i) Append(joined, units[i]);
  ReaderClient client(FORMAT_AVC);
  client.api->SetParamI32(client.reader, SR_PARAM_START_AT_RAP, 1);
  client.PutAll(joined);
  std::vector<Bytes> expected = {Join({sets, units[start]})};
  expected.insert(expected.end(), units.begin() + static_cast<ptrdiff_t>(start + 3), units.end());
  EXPECT_EQ(client.UnitBytes(), expected);
}

TEST(AvcReader, DropsFillerOrParameterSetsWhenToldTo) {
  // At a constant rate far above what the pictures need, x264 pads them with filler data.
  const Bytes stream = ReadFile(X264("", "bitrate=3000:vbv-maxrate=3000:vbv-bufsize=1500:nal-hrd=cbr:filler=1"));
  // Counting NAL units by type shows that a fix removes its own kind completely and leaves the
  // number of all others as it was.
  const auto count = [](ByteSpan bytes) {
    std::map<uint32_t, size_t> types;
    for (ByteSpan nal : NalUnitsOf(bytes)) ++types[nal[nal[2] == 1 ? 3 : 4] & 0x1F];
    return types;
  };
  const std::map<uint32_t, size_t> input = count(stream);
  ASSERT_GT(input.count(AVC_NALU_FILLER), 0u);
  // The value 0 is the control: with no fix set, all types must come through, filler included.
  for (const uint32_t fix : {0u, BITSTREAM_FIX_DROP_FILLER, BITSTREAM_FIX_DROP_PARAMETER_SETS}) {
    SCOPED_TRACE(fix);
    ReaderClient client(FORMAT_AVC);
    client.api->SetParamI32(client.reader, SR_PARAM_BITSTREAM_FIX, fix);
    client.PutAll(stream);
    std::map<uint32_t, size_t> expected = input;
    if (fix == BITSTREAM_FIX_DROP_FILLER) expected.erase(AVC_NALU_FILLER);
    if (fix == BITSTREAM_FIX_DROP_PARAMETER_SETS) {
      expected.erase(AVC_NALU_SPS);
      expected.erase(AVC_NALU_PPS);
    }
    EXPECT_EQ(count(Join(client.UnitBytes())), expected);
  }
}

TEST(AvcReader, AppliesTheClientsEditsToTheUnitJustAnnounced) {
  const std::vector<Bytes> units = Units(X264("-bf 0"));
  const std::vector<ByteSpan> first = NalUnitsOf(units[0]);  // SPS, PPS, SEI, slice.
  ASSERT_EQ(first.size(), 4u);
  const Bytes mine = Hex("00 00 01 0c ff");  // Filler data.
  const auto with = [&](std::vector<Bytes> parts) { return Join(parts); };
  const Bytes sps(first[0].begin(), first[0].end()), pps(first[1].begin(), first[1].end());
  const Bytes rest = Join({Bytes(first[2].begin(), first[2].end()), Bytes(first[3].begin(), first[3].end())});
  // A replacement without a client unit simply removes the NAL unit. In the fifth case the SPS is
  // skipped although a unit was set, and the PPS is then replaced by nothing, so that unit must
  // not turn up in place of the PPS.
  const struct {
    int32_t sps_answer;
    bool sps_unit;  ///< Whether the client sets its unit for the SPS.
    int32_t pps_answer;
    Bytes expected;
  } cases[] = {
      {SR_RESULT_REPLACE_UNIT, false, 0, with({pps, rest})},
      {SR_RESULT_REPLACE_UNIT, true, 0, with({mine, pps, rest})},
      {SR_RESULT_INSERT_BEFORE, true, 0, with({mine, sps, pps, rest})},
      {SR_RESULT_INSERT_AFTER, true, 0, with({sps, mine, pps, rest})},
      {SR_RESULT_SKIP_PACKET, true, SR_RESULT_REPLACE_UNIT, with({rest})},
      // The unit is forgotten once the next NAL unit is parsed.
      {0, true, SR_RESULT_INSERT_AFTER, with({sps, pps, rest})},
  };
  for (const auto& c : cases) {
    ReaderClient client(FORMAT_AVC);
    std::vector<uint64_t> record_sizes;
    client.on_event = [&](uint32_t event) {
      // The client has already stored the unit when this event comes, so a size of 1 means that
      // the first unit has just been delivered. Its records are read here, while they still
      // describe it.
      if (event == SR_EVENT_HAVE_DATA && client.units.size() == 1) {
        uint64_t address = 0, count = 0;
        client.api->GetParamPair(client.reader, SR_PARAM_AVC_NAL_UNITS, &address, &count);
        for (uint64_t i = 0; i < count; ++i) record_sizes.push_back(FromParam<avc_nalu>(address)[i].output_size);
      }
      if (!client.units.empty()) return 0;  // The second unit goes as it is.
      if (event == SR_EVENT_AVC_SPS && c.sps_unit) {
        // Only an address and a size are passed, so `mine` has to outlive the call. It is declared
        // outside the loop and outlasts each client.
        client.api->SetParamPair(client.reader, SR_PARAM_CLIENT_UNIT, ToParam(mine.data()), mine.size());
      }
      return event == SR_EVENT_AVC_SPS ? c.sps_answer : event == SR_EVENT_AVC_PPS ? c.pps_answer : 0;
    };
    client.PutAll(Join({units[0], units[1]}));
    ASSERT_EQ(client.units.size(), 2u);
    EXPECT_EQ(ToHex(client.units[0].bytes), ToHex(c.expected)) << c.sps_answer;
    // The records count every byte of the unit.
    uint64_t counted = 0;
    for (const uint64_t size : record_sizes) counted += size;
    // The five inserted bytes must be counted in some record too: for an insertion the sum is the
    // original size plus 5.
    EXPECT_EQ(counted, c.expected.size());
    EXPECT_TRUE(client.units[1].bytes == units[1]);
  }
}

TEST(AvcReader, AUnitThatEndsUndeliveredPassesItsTimeOn) {
  ExpectUndeliveredUnitPassesTimeOn(FORMAT_AVC, X264("-bf 0"), SR_EVENT_AVC_SLICE);
}

TEST(AvcReader, RefusesANalUnitThatItsLengthFieldCannotHold) {
  // Small slices, and an SEI of the encoder's that is not.
  const std::vector<Bytes> units = Units(X264("-crf 51 -bf 0"));
  ReaderClient client(FORMAT_AVC);
  client.api->SetParamI32(client.reader, SR_PARAM_OUTPUT_LENGTH_PREFIXED, 1);
  client.api->SetParamI32(client.reader, SR_PARAM_OUTPUT_LENGTH_SIZE, 1);
  // A size of 3 is refused and the earlier setting stays in force, as the walk over one-byte
  // lengths below relies on.
  EXPECT_EQ(client.api->SetParamI32(client.reader, SR_PARAM_OUTPUT_LENGTH_SIZE, 3), kNullArgument);
  LogCapture log;
  client.PutAll(Join(units));
  EXPECT_GT(client.units.size(), 0u);
  EXPECT_LT(client.units.size(), units.size());
  // Each unit given is whole: no length was cut to fit.
  for (const auto& unit : client.units) {
    // Each step skips one length byte and the bytes it announces. A length cut to eight bits would
    // make the walk miss the end of the unit.
    size_t offset = 0;
    while (offset < unit.bytes.size()) offset += 1 + unit.bytes[offset];
    EXPECT_EQ(offset, unit.bytes.size());
  }
  EXPECT_TRUE(log.Contains("does not fit a length field of 1 bytes"));
}

TEST(AvcReader, AbandonsAUnitThatOutgrowsItsBuffer) {
  // Auxiliary slices are kept without being read, and never end a unit by themselves.
  ExpectAbandonsEndlessUnit(FORMAT_AVC, X264("-bf 0"), Hex("00 00 01 13"));
}

TEST(AvcReader, AnnouncesTheStructureOfTheFirstUnitAfterAConfiguration) {
  const std::string path = X264("-bf 0");
  Bytes config;
  ReaderClient source(FORMAT_AVC);
  source.on_event = [&](uint32_t event) {
    uint64_t address = 0, size = 0;
    // The configuration is asked for with each delivered unit until one is obtained. The bytes are
    // copied at once, because the address points into the reader's own memory.
    if (event == SR_EVENT_HAVE_DATA && config.empty() &&
        source.api->GetParamPair(source.reader, SR_PARAM_CODEC_CONFIG, &address, &size) == kOk) {
      const auto* bytes = FromParam<const uint8_t>(address);
      config.assign(bytes, bytes + size);
    }
    return 0;
  };
  source.PutAll(ReadFile(path));
  ASSERT_FALSE(config.empty());

  ReaderClient client(FORMAT_AVC);
  std::vector<std::optional<uint64_t>> times;
  client.on_event = [&](uint32_t) {
    times.push_back(client.I64(SR_PARAM_UNIT_TIME));
    return 0;
  };
  // Setting the configuration raises both events at once, before any data. No unit exists yet, so
  // neither has a time.
  ASSERT_EQ(client.api->SetParamPair(client.reader, SR_PARAM_CODEC_CONFIG, ToParam(config.data()), config.size()), kOk);
  EXPECT_EQ(client.events, (std::vector<uint32_t>{SR_EVENT_FORMAT_CHANGED, SR_EVENT_PIC_STRUCT_CHANGED}));
  EXPECT_EQ(times, (std::vector<std::optional<uint64_t>>(2, ReaderClient::kNoTime)));
  // A configuration alone is no picture: the first unit still tells its structure.
  client.events.clear();
  client.api->SetParamI32(client.reader, SR_PARAM_INPUT_LENGTH_PREFIXED, 1);
  // The second unit of the source is used, so that the parameter sets come from the configuration
  // and not from the data. Its start codes are exchanged for four-byte lengths to match the input
  // setting.
  EXPECT_EQ(client.Put(LengthPrefixed(SplitUnits(source.units[1].bytes), 4), 3000), kOk);
  client.End();
  // Events from SR_EVENT_AVC_SPS upwards are raised for single NAL units. They are removed so that
  // the order of the general events can be compared exactly.
  std::erase_if(client.events, [](uint32_t event) { return event >= SR_EVENT_AVC_SPS; });
  EXPECT_EQ(client.events,
            (std::vector<uint32_t>{SR_EVENT_PIC_STRUCT_CHANGED, SR_EVENT_HAVE_DATA, SR_EVENT_END_OF_STREAM}));
}

TEST(AvcReader, EndsTheStreamAfterItsLastUnitInEitherForm) {
  const std::vector<Bytes> units = Units(X264("-bf 0"));
  for (const bool prefixed : {false, true}) {
    ReaderClient client(FORMAT_AVC);
    client.api->SetParamI32(client.reader, SR_PARAM_INPUT_LENGTH_PREFIXED, prefixed);
    for (const Bytes& unit : units) {
      std::vector<Bytes> nal_units;
      // The start code is cut off, since in the other form a length takes its place.
      for (ByteSpan nal : NalUnitsOf(unit)) nal_units.emplace_back(nal.begin() + (nal[2] == 1 ? 3 : 4), nal.end());
      client.Put(prefixed ? LengthPrefixed(nal_units, 4) : unit);
    }
    client.End();
    EXPECT_EQ(client.units.size(), units.size());
    EXPECT_EQ(client.events.back(), SR_EVENT_END_OF_STREAM);
    // Being last is not enough: a second end event earlier in the list would go unnoticed without
    // this count.
    EXPECT_EQ(client.Count(SR_EVENT_END_OF_STREAM), 1u);
  }
}

}  // namespace
}  // namespace bitstream
