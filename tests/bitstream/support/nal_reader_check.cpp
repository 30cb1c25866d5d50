/*
 * Runs a stream through ReaderClient and holds what the reader delivers against ffmpeg's packets,
 * decoded frames and headers, or against another run of the reader. A run sets its parameters
 * first, then puts its chunks and the end; where a check needs more than bytes and times, on_event
 * picks it up during delivery. Units are compared byte for byte where the framing stays the same.
 * Where inserted headers or lengths change the bytes, FrameMd5 compares what the two forms decode
 * to. Fatal assertions on unit counts stand before the loops that index by them.
 */
#include "bitstream/support/nal_reader_check.h"

#include <gtest/gtest.h>

#include <map>

#include "bitstream/common/codec_pass.h"
#include "bitstream/readers/avc_stream_reader.h"
#include "bitstream/readers/hevc_stream_reader.h"
#include "bitstream/support/trace_check.h"
#include "support/log_capture.h"

namespace test {
namespace {

using namespace bitstream;

// Undoes LengthPrefixed: with a length_size of 2, 00 03 AA BB CC gives one unit of 3 bytes.
// Reading stops at a rest too short for a length or at a length that runs past the end, so a
// broken tail shows up as lost units.
std::vector<Bytes> FromLengthPrefixed(ByteSpan bytes, uint32_t length_size) {
  std::vector<Bytes> units;
  for (size_t offset = 0; offset + length_size <= bytes.size();) {
    size_t size = 0;
    for (uint32_t i = 0; i < length_size; ++i) size = size << 8 | bytes[offset++];
    // The length bytes were within the span, so offset is at most bytes.size() and the subtraction
    // cannot wrap.
    if (size > bytes.size() - offset) break;
    units.emplace_back(bytes.begin() + static_cast<ptrdiff_t>(offset),
                       bytes.begin() + static_cast<ptrdiff_t>(offset + size));
    offset += size;
  }
  return units;
}

/// A unit without the zeros around it, which ffmpeg and H.264 B.1.2 / H.265 B.2.2 give to different units: the
/// standards make the zero before a start code the next unit's zero_byte.
ByteSpan WithoutZeros(ByteSpan unit) {
  while (unit.size() > 3 && unit[0] == 0 && unit[1] == 0 && unit[2] == 0) unit = unit.subspan(1);
  while (!unit.empty() && unit.back() == 0) unit = unit.first(unit.size() - 1);
  // By now 00 00 00 01 65 80 00 has become 00 00 01 65 80. Two zeros stay before the 1, so 3-byte
  // and 4-byte start codes compare equal.
  return unit;
}

// The 0 that callers put in for a failed getter becomes '?', which no typed packet matches.
char TypeLetter(uint32_t type) { return type == 1 ? 'I' : type == 2 ? 'P' : type == 3 ? 'B' : '?'; }

}  // namespace

// Joins three ffprobe and ffmpeg results: frames give the picture types, packets give sizes, times
// and flags, and the raw stream gives the bytes. A file without a video stream throws at `.at(0)`.
ProbedVideo::ProbedVideo(const std::string& ts_path)
    : stream(Ffprobe(ts_path, "-show_streams -select_streams v:0").at(0)) {
  // Packets carry no picture type, so the type is looked up by pts. emplace keeps the first frame
  // of a repeated pts, and a packet whose pts has no frame gets '?'.
  std::map<int64_t, char> types;
  for (const Record& frame : Ffprobe(ts_path, "-show_frames -select_streams v:0")) {
    if (frame.Has("pts")) types.emplace(frame.Number("pts"), frame.Text("pict_type").at(0));
  }
  const Bytes payload = StreamBytes(ts_path, "v:0");
  size_t offset = 0;
  // Nothing but the sizes tells where a packet begins, so the packets must come in the order in
  // which the payload holds them, without gaps: sizes 100 and 40 give bytes 0 to 99 and 100 to
  // 139.
  for (const Record& packet : Ffprobe(ts_path, "-show_packets -select_streams v:0")) {
    const auto size = static_cast<size_t>(packet.Number("size"));
    const int64_t pts = packet.Has("pts") ? packet.Number("pts") : ReaderClient::kNoTime;
    packets.push_back({Bytes(payload.begin() + static_cast<ptrdiff_t>(offset),
                             payload.begin() + static_cast<ptrdiff_t>(offset + size)),
                       pts, packet.Has("dts") ? packet.Number("dts") : ReaderClient::kNoTime,
                       packet.Text("flags").starts_with('K'), types.contains(pts) ? types.at(pts) : '?'});
    offset += size;
  }
}

std::vector<std::string> TransportStreams(std::string (*arguments)(const std::string&, const std::string&),
                                          const std::vector<std::pair<std::string, std::string>>& settings) {
  std::vector<std::string> paths;
  for (const auto& [options, parameters] : settings) {
    paths.push_back(Ffmpeg("video.ts", arguments(options, parameters) + " -f mpegts"));
  }
  return paths;
}

std::string ElementaryStream(const std::string& path) { return Store("video.es", StreamBytes(path, "v:0")); }

std::string FrameMd5(const std::string& path) {
  std::string frames;
  for (const std::string& line : Split(Shell("ffmpeg -v error -i " + Quote(path) + " -map v:0 -f framemd5 -"), '\n')) {
    const auto fields = Split(line, ',');
    // A framemd5 line holds stream, dts, pts, duration, size and hash. Only the last two are kept,
    // so that streams with the same pictures but other timestamps compare equal; lines with '#'
    // are its header.
    if (!line.starts_with("#") && fields.size() == 6) frames += fields[4] + fields[5] + "\n";
  }
  return frames;
}

Bytes LengthPrefixed(const std::vector<Bytes>& units, uint32_t length_size) {
  Bytes bytes;
  for (const Bytes& unit : units) {
    // Writes the highest byte first: 300 bytes with a length_size of 2 give 01 2C. A unit's size
    // must fit into length_size bytes, as higher bits are not written.
    for (uint32_t i = length_size; i-- > 0;) bytes.push_back(static_cast<uint8_t>(unit.size() >> (8 * i)));
    Append(bytes, unit);
  }
  return bytes;
}

Bytes Joined(const ReaderClient& client) {
  Bytes bytes;
  for (const auto& unit : client.units) Append(bytes, unit.bytes);
  return bytes;
}

// Runs the packets twice, first with start codes and then behind lengths, and checks the second
// run against the first as well as against ffprobe. The stream parameters are read from the first
// client at the end.
void ExpectProbedUnits(MediaFormat format, const ProbedVideo& video, bool may_begin_late) {
  ReaderClient client(format);
  std::vector<char> types;
  std::vector<uint64_t> sizes;
  std::vector<std::vector<uint64_t>> tags;  // Of each HEVC unit's NAL units.
  // ReaderClient has stored the unit before it calls this, so types[i] and sizes[i] belong to
  // client.units[i].
  client.on_event = [&](uint32_t event) {
    if (event == SR_EVENT_HAVE_DATA) {
      types.push_back(TypeLetter(client.I32(SR_PARAM_PICTURE_TYPE).value_or(0)));
      sizes.push_back(client.I32(SR_PARAM_UNIT_SIZE).value_or(0));
      uint64_t address = 0, count = 0;
      if (format == FORMAT_HEVC &&
          client.api->GetParamPair(client.reader, SR_PARAM_HEVC_NAL_UNITS, &address, &count) == kOk) {
        // A vector is added only when the getter succeeds, so a failure leaves tags shorter than
        // the units, which the ASSERT_LT below catches.
        auto& unit_tags = tags.emplace_back();
        for (uint64_t i = 0; i < count; ++i) unit_tags.push_back(FromParam<const hevc_nalu>(address)[i].tag);
      }
    }
    return 0;
  };
  for (const auto& packet : video.packets) client.Put(packet.bytes, packet.pts);
  client.End();
  // Must be fatal: with more units than packets, the unsigned subtraction below would wrap and the
  // index into packets would run wild.
  ASSERT_LE(client.units.size(), video.packets.size());
  // Missing units are taken to be missing at the front. With 50 packets and 48 units, late is 2
  // and unit 0 is compared with packet 2; a loss further on makes the comparisons fail.
  const size_t late = video.packets.size() - client.units.size();
  if (!may_begin_late) {
    EXPECT_EQ(late, 0u);
  }
  for (size_t i = 0; i < client.units.size(); ++i) {
    SCOPED_TRACE("unit " + std::to_string(i));
    const ProbedVideo::Packet& packet = video.packets[late + i];
    EXPECT_TRUE(std::ranges::equal(WithoutZeros(client.units[i].bytes), WithoutZeros(packet.bytes)));
    EXPECT_EQ(sizes[i], client.units[i].bytes.size());
    EXPECT_EQ(client.units[i].time, packet.pts);
    // ffmpeg types a frame of two field pictures once.
    if (packet.type != '?') {
      EXPECT_EQ(types[i], packet.type);
    }
    // The chunk's time goes with its first start code.
    if (format == FORMAT_HEVC) {
      ASSERT_LT(i, tags.size());
      ASSERT_FALSE(tags[i].empty());
      EXPECT_EQ(tags[i][0], static_cast<uint64_t>(packet.pts));
      // The other NAL units of the chunk must have no time. This count relies on packets with a
      // real pts: if that were kNoTime itself, the first tag would be counted too.
      EXPECT_EQ(std::ranges::count(tags[i], static_cast<uint64_t>(ReaderClient::kNoTime)), tags[i].size() - 1);
    }
  }

  // The same packets as a container without start codes holds them, behind lengths of 4 bytes: each unit is given
  // as it came.
  ReaderClient prefixed(format);
  // Both ends are switched before the first chunk, so input and output have the same framing and
  // can be compared without conversion.
  for (const uint32_t id : {SR_PARAM_INPUT_LENGTH_PREFIXED, SR_PARAM_OUTPUT_LENGTH_PREFIXED}) {
    prefixed.api->SetParamI32(prefixed.reader, id, 1);
  }
  std::vector<char> prefixed_types;
  prefixed.on_event = [&](uint32_t event) {
    if (event == SR_EVENT_HAVE_DATA) {
      prefixed_types.push_back(TypeLetter(prefixed.I32(SR_PARAM_PICTURE_TYPE).value_or(0)));
    }
    return 0;
  };
  std::vector<Bytes> chunks;
  for (const auto& packet : video.packets) {
    std::vector<Bytes> nal_units = SplitUnits(packet.bytes);
    // A NAL unit never ends in a zero byte, so zeros here are padding of the byte stream and must
    // not be counted in the length.
    for (Bytes& nal : nal_units) {
      while (!nal.empty() && nal.back() == 0) nal.pop_back();
    }
    chunks.push_back(LengthPrefixed(nal_units, 4));
    // Slices before the first parameter sets are refused.
    const Result result = prefixed.Put(chunks.back(), packet.pts);
    // The chunk just put has the index chunks.size() - 1. With late at 2, the results of chunks 0
    // and 1 are ignored and chunk 2 is the first that must succeed.
    if (chunks.size() > late) {
      EXPECT_EQ(result, kOk) << chunks.size() - 1;
    }
  }
  EXPECT_EQ(prefixed.End(), kOk);
  ASSERT_EQ(prefixed.units.size(), client.units.size());
  for (size_t i = 0; i < prefixed.units.size(); ++i) {
    SCOPED_TRACE("length-prefixed unit " + std::to_string(i));
    EXPECT_TRUE(prefixed.units[i].bytes == chunks[late + i]);
    EXPECT_EQ(prefixed.units[i].time, video.packets[late + i].pts);
    // Compares the two runs with each other, which also covers the pictures that ffprobe left
    // without a type.
    EXPECT_EQ(prefixed_types[i], types[i]);
  }
  // ffmpeg takes each field of an HEVC stream for a frame; we give the frame that two fields make.
  const int64_t fields =
      format == FORMAT_HEVC && client.I32(SR_PARAM_FIELD_MODE) == static_cast<uint32_t>(FieldMode::kField) ? 2 : 1;
  EXPECT_EQ(client.I32(SR_PARAM_VIDEO_WIDTH), video.stream.Number("width"));
  // For field pictures ffprobe may report a height of 540 and a rate of 50/1 where the reader
  // gives 1080 and 25/1; the factor of 2 brings both into line. A getter that fails yields nullopt
  // and so fails the comparison.
  EXPECT_EQ(client.I32(SR_PARAM_VIDEO_HEIGHT), video.stream.Number("height") * fields);
  const auto rate = Split(video.stream.Text("avg_frame_rate"), '/');
  EXPECT_EQ(client.I32(SR_PARAM_VIDEO_RATE_NUM).value_or(0) * fields, std::stoll(rate.at(0)));
  EXPECT_EQ(client.I32(SR_PARAM_VIDEO_RATE_DEN), std::stoll(rate.at(1)));
  EXPECT_EQ(client.I32(SR_PARAM_VIDEO_CHROMA_FORMAT), 1u);  // ffmpeg's yuv420p.
}

// The run over the whole input is the reference: its decoded frames are what the converted and the
// length-prefixed runs must reproduce.
void ExpectFaithfulOutput(MediaFormat format, const std::string& path, uint32_t length_size, bool capture) {
  const Bytes input = ReadFile(path);
  ReaderClient whole(format);
  whole.PutAll(input);
  ReaderClient bytewise(format);
  // Chunks of 1 byte split each start code and header across calls, so the reader has to carry its
  // state from one chunk to the next.
  bytewise.PutAll(input, 1);
  EXPECT_TRUE(whole.units == bytewise.units) << whole.units.size() << " and " << bytewise.units.size();
  // A capture loses the units before its first parameter sets, which ffmpeg conceals as frames of its own.
  const Bytes joined = Joined(whole);
  // Keeps the iterator arithmetic below within the input. The joined units must then equal the
  // input's tail, so that bytes can be missing only at the front: 900 bytes out of 1000 must be
  // the last 900.
  ASSERT_LE(joined.size(), input.size());
  EXPECT_TRUE(std::equal(joined.begin(), joined.end(), input.end() - static_cast<ptrdiff_t>(joined.size())));
  if (!capture) {
    EXPECT_EQ(joined.size(), input.size());
  }
  const std::string decoded = FrameMd5(Store("input.es", ByteSpan(input).last(joined.size())));
  // Two failed decodes would both give an empty string, and the comparisons below would pass
  // without having compared a frame.
  EXPECT_FALSE(decoded.empty());

  // Parameter sets before every random-access picture, behind lengths.
  ReaderClient converted(format);
  converted.api->SetParamI32(converted.reader, SR_PARAM_BITSTREAM_FIX, BITSTREAM_FIX_INSERT_HEADERS);
  converted.api->SetParamI32(converted.reader, SR_PARAM_OUTPUT_LENGTH_PREFIXED, 1);
  converted.api->SetParamI32(converted.reader, SR_PARAM_OUTPUT_LENGTH_SIZE, length_size);
  converted.PutAll(input);
  std::vector<Bytes> units;
  // The raw stream that ffmpeg reads needs start codes, so the lengths are taken off here and
  // JoinUnits puts start codes in their place. A wrong length loses NAL units and thereby changes
  // the frames.
  for (const auto& unit : converted.units) {
    for (Bytes& nal : FromLengthPrefixed(unit.bytes, length_size)) units.push_back(std::move(nal));
  }
  EXPECT_EQ(FrameMd5(Store("converted.es", JoinUnits(units))), decoded);

  // Length-prefixed input, one access unit to a chunk.
  ReaderClient prefixed(format);
  prefixed.api->SetParamI32(prefixed.reader, SR_PARAM_INPUT_LENGTH_PREFIXED, 1);
  // Switching the input to lengths changes the reported format to the next enum value. The length
  // size is not available until it has been set.
  EXPECT_EQ(prefixed.I32(SR_PARAM_FORMAT), format + 1);
  EXPECT_EQ(prefixed.I32(SR_PARAM_INPUT_LENGTH_SIZE), std::nullopt);
  prefixed.api->SetParamI32(prefixed.reader, SR_PARAM_INPUT_LENGTH_SIZE, length_size);
  EXPECT_EQ(prefixed.I32(SR_PARAM_INPUT_LENGTH_SIZE), length_size);
  for (const auto& unit : whole.units) {
    EXPECT_EQ(prefixed.Put(LengthPrefixed(SplitUnits(unit.bytes), length_size)), kOk);
  }
  prefixed.End();
  EXPECT_EQ(prefixed.units.size(), whole.units.size());
  // The output framing was not switched, so the joined units are decoded as they are, without
  // JoinUnits.
  EXPECT_EQ(FrameMd5(Store("from_prefixed.es", Joined(prefixed))), decoded);
}

// Cuts in front of start codes. Bytes before the first one form a span of their own, and the rest
// after the last one is added in any case, so the result has at least one span.
std::vector<ByteSpan> NalUnitsOf(ByteSpan unit) {
  std::vector<ByteSpan> nal_units;
  size_t start = 0;
  // i stands on the byte behind a possible 00 00 01, and at least one more byte must follow it.
  for (size_t i = 3; i + 1 < unit.size(); ++i) {
    if (unit[i - 1] != 1 || unit[i - 2] != 0 || unit[i - 3] != 0) continue;
    // Steps back over the start code and over one zero before it, if there is one. In 00 00 00 01
    // 67 AA 00 00 01 68 BB, i = 4 gives begin 0 and i = 9 gives begin 6, hence spans of 6 and 5
    // bytes.
    const size_t begin = i - 3 - (i >= 4 && unit[i - 4] == 0);
    if (begin > start) nal_units.push_back(unit.subspan(start, begin - start));
    start = begin;
  }
  nal_units.push_back(unit.subspan(start));
  return nal_units;
}

// Builds the expected buffers from the stream's own bytes and compares them with what the getters
// give at the first format change.
void ExpectCodecSpecificData(MediaFormat format, const std::string& path) {
  const bool avc = format == FORMAT_AVC;
  const Bytes stream = ReadFile(path);
  // The first of each kind of parameter set, behind a 4-byte start code: the encoders here write one of each.
  std::map<uint32_t, Bytes> sets;
  for (ByteSpan nal_unit : NalUnitsOf(stream)) {
    const ByteSpan unit = nal_unit.subspan(nal_unit[2] == 1 ? 3 : 4);
    // AVC keeps the type in the low 5 bits (0x67 gives 7), HEVC in the 6 bits above the lowest
    // (0x40 gives 32).
    const uint32_t type = avc ? unit[0] & 0x1F : unit[0] >> 1 & 0x3F;
    if ((avc ? InRange(type, AVC_NALU_SPS, AVC_NALU_PPS) : InRange(type, HEVC_NALU_VPS, HEVC_NALU_PPS)) &&
        !sets.contains(type)) {
      sets[type] = Join({{0, 0, 0, 1}, Bytes(unit.begin(), unit.end())});
    }
  }
  const Bytes all = avc ? Join({sets[AVC_NALU_SPS], sets[AVC_NALU_PPS]})
                        : Join({sets[HEVC_NALU_VPS], sets[HEVC_NALU_SPS], sets[HEVC_NALU_PPS]});
  for (const uint32_t mode : {1u, 2u, 3u}) {
    SCOPED_TRACE(mode);
    ReaderClient client(format);
    EXPECT_EQ(client.api->SetParamI32(client.reader, SR_PARAM_CSD_MODE, mode), kOk);
    std::map<uint32_t, Bytes> gathered;
    client.on_event = [&](uint32_t event) {
      // Parameter sets are gathered only before the first delivery; later format changes must not
      // overwrite them.
      if (event != SR_EVENT_FORMAT_CHANGED || !client.units.empty()) return 0;
      for (const uint32_t id : {SR_PARAM_CSD, SR_PARAM_CSD_SPS, SR_PARAM_CSD_PPS}) {
        uint64_t address = 0, size = 0;
        // A parameter that is not given stays out of the map, so the comparison with expected also
        // proves which getters fail. In mode 3 that is all of them.
        if (client.api->GetParamPair(client.reader, id, &address, &size) != kOk) continue;
        const auto* bytes = FromParam<const uint8_t>(address);
        gathered[id] = Bytes(bytes, bytes + size);
      }
      return 0;
    };
    client.PutAll(stream);
    ASSERT_FALSE(client.units.empty());
    const Bytes with_unit = Join({all, client.units[0].bytes});
    std::map<uint32_t, Bytes> expected;
    if (mode == 1 && avc) expected = {{SR_PARAM_CSD, with_unit}};
    if (mode == 2 && avc) expected = {{SR_PARAM_CSD_SPS, sets[AVC_NALU_SPS]}, {SR_PARAM_CSD_PPS, sets[AVC_NALU_PPS]}};
    // HEVC keeps one buffer, which both names give.
    if (mode == 1 && !avc) expected = {{SR_PARAM_CSD, with_unit}, {SR_PARAM_CSD_SPS, with_unit}};
    if (mode == 2 && !avc) expected = {{SR_PARAM_CSD, all}, {SR_PARAM_CSD_SPS, all}};
    EXPECT_EQ(gathered, expected);
  }
}

// Removes the repeated parameter sets from a stream, lets the reader insert them again and
// compares the result with the untouched stream.
void ExpectHeadersAtRandomAccess(MediaFormat format, const std::string& path) {
  const auto is_parameter_set = [&](ByteSpan nal_unit) {
    const uint8_t header = nal_unit[nal_unit[2] == 1 ? 3 : 4];
    return format == FORMAT_AVC ? (header & 0x1F) == 7 || (header & 0x1F) == 8 : InRange(header >> 1 & 0x3F, 32, 34);
  };
  ReaderClient plain(format);
  plain.PutAll(ReadFile(path));
  Bytes sparse;
  std::vector<size_t> random_access;  // Units that the reader flags as a key behind their parameter sets.
  for (size_t i = 0; i < plain.units.size(); ++i) {
    size_t sets = 0;
    for (ByteSpan nal_unit : NalUnitsOf(plain.units[i].bytes)) {
      // The sets of unit 0 stay, since the reader has to learn them from somewhere. Those of later
      // units are dropped, and the units that had them are noted.
      if (is_parameter_set(nal_unit) && i > 0) {
        ++sets;
      } else {
        Append(sparse, nal_unit);
      }
    }
    if (sets) random_access.push_back(i);
  }
  ASSERT_FALSE(random_access.empty());

  ReaderClient repaired(format);
  repaired.api->SetParamI32(repaired.reader, SR_PARAM_BITSTREAM_FIX, BITSTREAM_FIX_INSERT_HEADERS);
  repaired.PutAll(sparse);
  ASSERT_EQ(repaired.units.size(), plain.units.size());
  Bytes from_plain, from_repaired;
  // Decoding starts at the first unit whose sets were removed, so it depends on the inserted ones.
  // With sets in units 0, 25 and 50, both streams are decoded from unit 25.
  for (size_t i = random_access[0]; i < plain.units.size(); ++i) {
    Append(from_plain, plain.units[i].bytes);
    Append(from_repaired, repaired.units[i].bytes);
  }
  EXPECT_EQ(FrameMd5(Store("repaired.es", from_repaired)), FrameMd5(Store("plain.es", from_plain)));
  // H.264 7.4.1.2.3 puts the sets behind a delimiter and each PPS behind the SPS that it refers to, where the
  // encoder had them.
  if (format == FORMAT_AVC) {
    for (const size_t i : random_access) EXPECT_TRUE(repaired.units[i] == plain.units[i]) << i;
  }
}

void ExpectUndeliveredUnitPassesTimeOn(MediaFormat format, const std::string& path, uint32_t slice_event) {
  ReaderClient plain(format);
  plain.PutAll(ReadFile(path));
  ASSERT_GE(plain.units.size(), 5u);
  // The client drops the slices of the third unit, or refuses it.
  for (const auto& refusal : {std::pair{slice_event, SR_RESULT_SKIP_PACKET}, std::pair{SR_EVENT_HAVE_DATA, -1}}) {
    ReaderClient client(format);
    size_t slices = 0, deliveries = 0;
    client.on_event = [&](uint32_t event) {
      // Only the counter of the event at hand advances, and 99 never equals 2. The third slice
      // event belongs to the third unit only if the first units have one slice each.
      const size_t index = event == slice_event ? slices++ : event == SR_EVENT_HAVE_DATA ? deliveries++ : 99;
      return event == refusal.first && index == 2 ? refusal.second : 0;
    };
    for (size_t i = 0; i < 5; ++i) client.Put(plain.units[i].bytes, 1000 * static_cast<int64_t>(i));
    client.End();
    std::vector<int64_t> times;
    for (const auto& unit : client.units) times.push_back(unit.time);
    // A refused unit was seen, but the unit behind it keeps its own time.
    const bool refused = refusal.first == SR_EVENT_HAVE_DATA;
    const std::vector<int64_t> expected =
        refused ? std::vector<int64_t>{0, 1000, 2000, 3000, 4000} : std::vector<int64_t>{0, 1000, 3000, 4000};
    EXPECT_EQ(times, expected) << refusal.first;
    ASSERT_EQ(client.units.size(), expected.size());
    // What the dropped slices leave of their unit goes with the next one.
    for (size_t i = 0; i < client.units.size(); ++i) {
      // The time leads back to the source: 3000 is plain unit 3, even where it is delivered as the
      // third unit. A unit that may have leftovers in front is compared from its end.
      const Bytes& own = plain.units[static_cast<size_t>(expected[i] / 1000)].bytes;
      const Bytes& given = client.units[i].bytes;
      EXPECT_TRUE(refused || expected[i] == 3000
                      ? given.size() >= own.size() && std::equal(own.rbegin(), own.rend(), given.rbegin())
                      : given == own)
          << refusal.first << " " << i;
    }
  }
}

void ExpectAbandonsEndlessUnit(MediaFormat format, const std::string& path, ByteSpan endless) {
  ReaderClient plain(format);
  plain.PutAll(ReadFile(path));
  // Each block is exactly 1 MiB, and its 0x55 filler cannot form a start code.
  const Bytes nal_unit = Join({Bytes(endless.begin(), endless.end()), Bytes(0x100000 - endless.size(), 0x55)});
  ReaderClient client(format);
  LogCapture log;
  // 100 MiB, beyond the 96 MiB that a unit may hold.
  for (int i = 0; i < 100; ++i) client.Put(nal_unit);
  for (const auto& unit : plain.units) client.Put(unit.bytes);
  client.End();
  ASSERT_EQ(client.units.size(), plain.units.size());
  const Bytes& first = plain.units[0].bytes;
  // Remains of the endless data may precede the first real unit, so only its end is compared, and
  // its size must stay below 96 MiB (0x6000000). The units after it must match entirely.
  EXPECT_LT(client.units[0].bytes.size(), 0x6000000u);
  EXPECT_TRUE(std::equal(first.rbegin(), first.rend(), client.units[0].bytes.rbegin()));
  for (size_t i = 1; i < plain.units.size(); ++i) EXPECT_TRUE(client.units[i].bytes == plain.units[i].bytes) << i;
  EXPECT_TRUE(log.Contains("exceeds"));
  if (format == FORMAT_HEVC) {
    EXPECT_TRUE(log.Contains("EnqueNalUnit(&m_headers.active.nalu, buffer, size, startcode) failed\n"));
  }
}

void ExpectRecoveryFromJunk(MediaFormat format, const std::string& path) {
  const Bytes input = ReadFile(path);
  ReaderClient clean(format);
  clean.PutAll(input);
  const size_t count = clean.units.size();
  ASSERT_GT(count, 6u);
  const size_t hit = count / 2;
  size_t offset = 0;
  // Adds up unit sizes to find the hit unit in the input, which holds only if the reader drops
  // nothing at the front.
  for (size_t i = 0; i < hit; ++i) offset += clean.units[i].bytes.size();
  // Junk that holds start codes of its own, inside a slice.
  Bytes junk = Join({Hex("00 00 01 ff 00 00 01 41 80"), RandomBytes(3000, 7), Hex("00 00 00 01 65 00")});
  const auto at = input.begin() + static_cast<ptrdiff_t>(offset + clean.units[hit].bytes.size() / 2);
  Bytes damaged(input.begin(), at);
  Append(damaged, junk);
  damaged.insert(damaged.end(), at, input.end());

  ReaderClient client(format);
  client.PutAll(damaged, 1000);
  ASSERT_GE(client.units.size(), count - 2);
  for (size_t i = 0; i < hit; ++i) EXPECT_TRUE(client.units[i] == clean.units[i]) << i;
  // Junk may change the number of units around the damage, so the later ones are matched from the
  // end. With 10 units and hit at 5, units 0 to 4 and 6 to 9 must be intact and unit 5 is left
  // open.
  for (size_t i = 1; i < count - hit; ++i) {
    EXPECT_TRUE(client.units[client.units.size() - i] == clean.units[count - i]) << count - i;
  }
}

}  // namespace test
