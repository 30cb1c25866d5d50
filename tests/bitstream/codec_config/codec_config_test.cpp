/*
 * Encodes short clips with ffmpeg, reads codec configurations back from them and compares the
 * result with what ffprobe reports. Create passes on bare bytes without naming a format, so the
 * factory has to recognise the form, and Serialized turns a configuration into bytes again for
 * comparison with the source. For AVC, HEVC and AAC this is done for the record in an MP4 file and
 * for the framed stream copied out of it. Packed or literal bytes serve where a parse has to fail
 * or where state from an earlier parse could show.
 */
#include "bitstream/aac/codec_config.h"

#include <map>

#include "bitstream/audio/streams.h"
#include "bitstream/avc/codec_config.h"
#include "bitstream/avc/streams.h"
#include "bitstream/hevc/codec_config.h"
#include "bitstream/mpeg2v/codec_config.h"
#include "bitstream/registry/codec_config_factory.h"

namespace bitstream {
namespace {

using namespace test;

// The trailing space matters, because the cases append their -pix_fmt option directly.
constexpr char kHdr10[] = "-color_primaries bt2020 -color_trc smpte2084 -colorspace bt2020nc ";
// Primaries stand in the order G, B, R and luminance as maximum, minimum. ExpectMasteringDisplay
// spells out the same numbers, so the two have to change together.
constexpr char kMasteringDisplay[] = "G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,50)";

// At 30000/1001 frames a second, 0.1 s gives about three frames. The options follow the input, so
// ffmpeg applies them to the output file.
std::string Encode(const std::string& name, const std::string& options) {
  return Ffmpeg(name, "-f lavfi -i testsrc2=s=200x120:r=30000/1001:d=0.1 " + options);
}

/// The configuration that ffmpeg finds in a file's first stream, from the columns of its dump.
Bytes Extradata(const std::string& path) {
  // A dump line is an eight-digit offset, a colon, a space, and then 16 bytes as eight groups of
  // four digits, each followed by a space. That makes 40 columns from column 10 on, and the cut
  // there keeps the text column out of the hex.
  const std::string dump =
      Shell("ffprobe -v error -select_streams 0 -show_entries stream=extradata -show_data " + Quote(path));
  Bytes bytes;
  for (const std::string& line : Split(dump, '\n')) {
    // The length test comes first so that column 8 exists. The colon there tells dump lines from
    // others such as "extradata=".
    if (line.size() > 10 && line[8] == ':') Append(bytes, Hex(line.substr(10, 40)));
  }
  return bytes;
}

// Copying into MP4 makes ffmpeg build the record from the parameter sets in the stream, without
// encoding again.
Bytes Mp4Record(const std::string& path) { return Extradata(Ffmpeg("copy.mp4", "-i " + Quote(path) + " -c copy")); }

std::shared_ptr<CodecConfig> Create(const Bytes& bytes) {
  const BitstreamContext context = ReadContext(bytes);
  return CreateCodecConfig(&context);
}

// Without a format the configuration is written in the form it was read in. A failed Serialize is
// reported, but the bytes are still returned, so the caller's comparison runs too.
Bytes Serialized(CodecConfig& config, std::optional<MediaFormat> format = {}) {
  Bytes bytes;
  EXPECT_EQ(config.Serialize(bytes, format), kOk);
  return bytes;
}

// Holds for any of the video codecs here. The expected values come from ffprobe's text, so a case
// with new options may need a new name in kCodes.
void ExpectSummary(const CodecConfig& config, const std::string& path) {
  // One table serves pixel formats, primaries, transfer and matrix, since no name needs two
  // different codes. A name that is not listed makes at() throw, which fails the test instead of
  // comparing with zero.
  const std::map<std::string, uint32_t> kCodes = {{"yuv420p", 0xC0002888},
                                                  {"yuvj420p", 0xC0002888},
                                                  {"yuv422p", 0xC0004888},
                                                  {"yuv420p10le", 0xC000290A},
                                                  {"yuv422p10le", 0xC000490A},
                                                  {"yuv444p", 0xC0006888},
                                                  {"gray", 0xC0000888},
                                                  {"unknown", 0},
                                                  {"bt709", 1},
                                                  {"gbr", 2},
                                                  {"bt470bg", 5},
                                                  {"smpte170m", 6},
                                                  {"bt2020", 9},
                                                  {"bt2020nc", 9},
                                                  {"smpte2084", 16}};
  const Record stream = Ffprobe(path, "-show_streams").at(0);
  const VideoInfo& info = config.video_info;
  const auto ratio = [](VideoInfo::Fraction f, char separator) {
    return std::to_string(f.num) + separator + std::to_string(f.den);
  };
  EXPECT_EQ(info.width, stream.Number("width"));
  EXPECT_EQ(info.height, stream.Number("height"));
  // Compared as text, so the terms have to match too: 30000/1001 passes, while 60000/2002 would
  // not.
  EXPECT_EQ(ratio(info.framerate, '/'), stream.Text("avg_frame_rate"));
  EXPECT_EQ(ratio(info.aspect, ':'), stream.Text("display_aspect_ratio"));
  EXPECT_EQ(info.full_range, stream.Text("color_range") == "pc");
  // Top field first shows as "tt" or "tb". Anything else, "unknown" included, has to come out as
  // progressive.
  EXPECT_EQ(info.pic_struct == E_PIC_STRUCT_PROGRESSIVE, !stream.Text("field_order").starts_with("t"));
  // Widening to int64_t lets fields of different types be compared in one go, and a failure prints
  // all three.
  EXPECT_EQ((std::vector<int64_t>{info.colour_primaries, info.transfer_characteristics, info.matrix_coeffs}),
            (std::vector<int64_t>{kCodes.at(stream.Text("color_primaries")), kCodes.at(stream.Text("color_transfer")),
                                  kCodes.at(stream.Text("color_space"))}));
  // ffmpeg decodes grey H.264 into 4:2:0 pictures.
  if (info.chroma_format != 0 || stream.Text("codec_name") != "h264") {
    EXPECT_EQ(info.pixel_format, kCodes.at(stream.Text("pix_fmt")));
  }
  // For MPEG-2 the level is left to that codec's own test, which compares the whole of
  // stream_info.
  if (config.format_id != FORMAT_MPEG2V) {
    EXPECT_EQ(config.stream_info.level, stream.Number("level"));
  }
}

// The arrays keep the G, B, R order of kMasteringDisplay. The last two values, 1000 and 400, are
// not in that string but come from the cll or max-cll option, so a caller has to set both.
void ExpectMasteringDisplay(const VideoInfo& info) {
  EXPECT_EQ(info.display_primaries_x, (std::array{13250, 7500, 34000}));
  EXPECT_EQ(info.display_primaries_y, (std::array{34500, 3000, 16000}));
  EXPECT_EQ((std::array{info.white_point_x, info.white_point_y, info.max_display_mastering_luminance,
                        info.min_display_mastering_luminance, info.max_content_light_level,
                        info.max_pic_average_light_level}),
            (std::array{15635, 16450, 10000000, 50, 1000, 400}));
}

TEST(CodecConfig, AvcAgreesWithFfmpegInBothForms) {
  const std::tuple<std::string, uint32_t, MediaFormat> cases[] = {
      {"-profile:v baseline -aspect 16:9 -pix_fmt yuvj420p", kAvcBaseline, 0xC0002888},
      {"-flags +ildct -top 1 -pix_fmt yuv422p10le", kAvcHigh422, 0xC000490A},
      {"-pix_fmt gray", kAvcHigh, 0xC0000888},
      {std::string(kHdr10) + "-pix_fmt yuv420p10le", kAvcHigh10, 0xC000290A},
  };
  for (const auto& [options, profile, pixel_format] : cases) {
    SCOPED_TRACE(options);
    const std::string path = Encode("v.mp4", "-c:v libx264 " + options);
    const Bytes record = Extradata(path);
    const auto from_record = Create(record);
    ASSERT_TRUE(from_record && from_record->format_id == FORMAT_AVC_RAW);
    ExpectSummary(*from_record, path);
    EXPECT_EQ(from_record->stream_info.profile, profile);
    // Needed besides ExpectSummary, which leaves out the pixel format for grey H.264.
    EXPECT_EQ(from_record->video_info.pixel_format, pixel_format);
    EXPECT_EQ(Serialized(*from_record), record);

    // The copy replaces length prefixes with start codes and puts the parameter sets into the
    // stream itself.
    const Bytes stream = ReadFile(Ffmpeg("v.h264", "-i " + Quote(path) + " -c copy"));
    const auto from_stream = Create(stream);
    ASSERT_TRUE(from_stream && from_stream->format_id == FORMAT_AVC);
    EXPECT_EQ(from_stream->video_info, from_record->video_info);
    EXPECT_EQ(Serialized(*from_stream, FORMAT_AVC_RAW), record);
    // The parameter sets, written with start codes, have to appear in the stream as one unbroken
    // run.
    EXPECT_NE(ToHex(stream).find(ToHex(Serialized(*from_stream))), std::string::npos);
  }
}

TEST(CodecConfig, AvcTakesHrdAndHdrValuesFromTheStore) {
  const std::string parameters = "nal-hrd=cbr:bitrate=640:vbv-bufsize=640:cll=1000,400:mastering-display=";
  avc_headers store;
  // The mastering display string contains parentheses, which the shell would interpret without the
  // quotes.
  for (const Bytes& unit : SplitUnits(ReadFile(X264("-frames:v 1", Quote(parameters + kMasteringDisplay))))) {
    // One context serves both calls: the parameter set reader also fills in active.nalu, and the
    // SEI reader then goes on from there. It needs the active SPS, so the parameter sets have to
    // come first.
    BitstreamContext context = ReadContext(unit);
    ASSERT_EQ(avc_parameter_set_read(context, store), kOk);
    if (store.active.nalu.nal_unit_type != AVC_NALU_SEI) continue;
    avc_sei_read(context, &store.active.nalu, store.sps_array, store.active.sps, &store.active.sei);
  }
  VideoInfo info;
  CodecStreamInfo stream_info;
  avc_fill_codec_info(info, store, &stream_info);
  ExpectMasteringDisplay(info);
  // x264 takes the rate in kbit/s, so bitrate=640 becomes 640000.
  EXPECT_EQ(std::pair(stream_info.bit_rate, stream_info.cbr), std::pair(uint64_t{640000}, 1U));
}

// One object is parsed again and again on purpose, so that state left by one form would show in
// the next.
TEST(CodecConfig, AvcLengthPrefixesLeaveNoTraceOnLaterForms) {
  const Bytes sps = PackedSps{}.Unit(), pps = PackedPps(0);
  // Each parameter set follows its own 16-bit length, with no record header and no start codes.
  const Bytes prefixed = BitPacker().Sized(16, sps).Sized(16, pps).bytes();
  Bytes high_record = Mp4Record(X264(""));
  high_record.resize(high_record.size() - 4);  // Without its extension part.

  CodecConfigAvc config;
  // The record is read once with its form detected and once with it given. The second round also
  // parses the prefixed form right after a record.
  for (const std::optional<MediaFormat> format : {std::optional<MediaFormat>(), std::optional(FORMAT_AVC_RAW)}) {
    ASSERT_EQ(config.Parse(ReadContext(prefixed)), kOk);
    EXPECT_EQ(Serialized(config), prefixed);
    EXPECT_EQ(Serialized(config, FORMAT_AVC), JoinUnits({sps, pps}));
    ASSERT_EQ(config.Parse(ReadContext(high_record), format), kOk);
    EXPECT_TRUE(config.record.complete && !config.flags);
    // The packed SPS is 11 macroblocks or 176 pixels wide, so 200 can only come from the record.
    EXPECT_EQ(config.video_info.width, 200);
  }

  config.flags = CodecConfig::kWrapped;
  // The extra zero byte is half of a 16-bit length, so the input does not end on a whole unit.
  EXPECT_EQ(config.Parse(ReadContext(Join({prefixed, {0}})), FORMAT_AVC_RAW), kBadData);
  // An access unit delimiter alone brings no parameter sets.
  EXPECT_EQ(config.Parse(ReadContext(Hex("00000001 09f0"))), kNullArgument);
  EXPECT_FALSE(config.record.complete);
  // Failed parses clear record.complete but leave the video information of the last good one,
  // while Serialize refuses to write.
  EXPECT_EQ(config.video_info.width, 200);
  Bytes bytes;
  EXPECT_EQ(config.Serialize(bytes), kNotAvailable);
}

TEST(CodecConfig, HevcAgreesWithFfmpegInBothForms) {
  const std::string x265 = "-c:v libx265 -x265-params log-level=none:pools=none";
  // Starts with a colon because it continues the value of -x265-params. The shell joins the quoted
  // part to the unquoted text before it into one argument.
  const std::string hdr = Quote(std::string(":max-cll=1000,400:master-display=") + kMasteringDisplay);
  const std::pair<std::string, uint32_t> cases[] = {
      {x265 + " -aspect 16:9 -pix_fmt yuvj420p", 1},
      {x265 + " -pix_fmt gray", 4},
      {x265 + hdr + " " + kHdr10 + "-pix_fmt yuv420p10le", 2},
  };
  for (const auto& [options, profile] : cases) {
    SCOPED_TRACE(options);
    const std::string path = Encode("v.mp4", options);
    const auto from_record = Create(Extradata(path));
    ASSERT_TRUE(from_record && from_record->format_id == FORMAT_HEVC_RAW);
    ExpectSummary(*from_record, path);
    EXPECT_EQ(from_record->stream_info.profile, profile);
    if (profile == 2) {
      ExpectMasteringDisplay(from_record->video_info);  // Its SEI messages are written again in one unit, not three.
    } else {
      EXPECT_EQ(Serialized(*from_record), Extradata(path));
    }

    const Bytes stream = ReadFile(Ffmpeg("v.hevc", "-i " + Quote(path) + " -c copy"));
    const auto from_stream = Create(stream);
    ASSERT_TRUE(from_stream && from_stream->format_id == FORMAT_HEVC);
    EXPECT_EQ(from_stream->video_info, from_record->video_info);
    EXPECT_NE(ToHex(stream).find(ToHex(Serialized(*from_stream))), std::string::npos);
    // The rebuilt record is not compared byte for byte, as its SEI units may be grouped
    // differently. Equal video information and an equal start code form show that nothing was lost
    // on the way.
    const auto rebuilt = Create(Serialized(*from_stream, FORMAT_HEVC_RAW));
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->video_info, from_record->video_info);
    EXPECT_EQ(Serialized(*rebuilt, FORMAT_HEVC), Serialized(*from_stream));
  }
  // 0x46 >> 1 is 35, an access unit delimiter, so there is no parameter set to build from.
  EXPECT_EQ(CodecConfigHevc().Parse(ReadContext(Hex("00000001 4601 10"))), kNoConfiguration);
}

TEST(CodecConfig, Mpeg2AgreesWithFfmpegAndRewritesItsHeaders) {
  const std::tuple<std::string, Mpeg2Profile, PicStruct> cases[] = {
      {"-aspect 16:9 -color_primaries bt709 -color_trc smpte170m -colorspace bt470bg", MPEG2_PROFILE_MAIN,
       E_PIC_STRUCT_PROGRESSIVE},
      {"-pix_fmt yuv422p -flags +ildct -top 1", MPEG2_PROFILE_422, E_PIC_STRUCT_FRAME_TFF},
  };
  for (const auto& [options, profile, pic_struct] : cases) {
    SCOPED_TRACE(options);
    // Both limits are too large for the sequence header alone. In units of 400 bit/s the rate is
    // 300000, above the 18-bit maximum of 262143; in units of 16384 bits the buffer is 1250, above
    // the 10-bit maximum of 1023. The upper bits have to be taken from the sequence extension.
    const std::string path = Encode("v.mp4", "-c:v mpeg2video -maxrate 120M -bufsize 20480000 " + options);
    const Bytes stream = StreamBytes(path, "v");
    // Cuts at the start code of the first slice, which leaves the headers in front of the picture
    // data.
    const Bytes headers(stream.begin(), std::ranges::search(stream, Hex("00000101")).begin());
    const auto config = Create(headers);
    ASSERT_TRUE(config);
    ExpectSummary(*config, path);
    EXPECT_EQ(config->video_info.pic_struct, pic_struct);
    EXPECT_EQ(config->stream_info, (CodecStreamInfo{FORMAT_MPEG2V, profile, MPEG2_LEVEL_MAIN, 0, 120000000, 20480000}));
    EXPECT_EQ(Serialized(*config), headers);
    // Adds a picture header of zero bits, whose coding type 0 is forbidden.
    EXPECT_EQ(config->Parse(ReadContext(Join({headers, Hex("00000100 0000 0000")}))), kBadData);
  }
  // The .m1v file is MPEG-1 video, which has no sequence extension.
  EXPECT_EQ(CodecConfigMpeg2v().Parse(ReadContext(ReadFile(Encode("v.m1v", "")))), kNoConfiguration);
}

TEST(CodecConfig, AacAgreesWithFfmpegInAllThreeForms) {
  for (const char* layout : {"mono", "7.1", "quad", "6.1"}) {
    SCOPED_TRACE(layout);
    const std::string path = Noise("a.m4a", 32000, layout, "");
    const Bytes asc = Extradata(path);
    const auto copy = [&](const char* name) { return ReadFile(Ffmpeg(name, "-i " + Quote(path) + " -c copy")); };
    const std::pair<MediaFormat, Bytes> forms[] = {
        {FORMAT_AAC_RAW, asc}, {FORMAT_AAC_ADTS, copy("a.aac")}, {FORMAT_AAC_LOAS, copy("a.latm")}};
    for (const auto& [format, bytes] : forms) {
      const auto config = Create(bytes);
      ASSERT_TRUE(config && config->format_id == format);
      // The sample rate and channel count have to agree in all three forms, while the format tells
      // them apart.
      EXPECT_EQ(config->audio_info, (AudioInfo{32000, format, static_cast<int32_t>(ProbedAudio(path).channels)}));
      // The framed forms lack the last three bytes, which say that there is no SBR.
      EXPECT_EQ(Serialized(*config), Bytes(asc.begin(), asc.end() - (format == FORMAT_AAC_RAW ? 0 : 3)));
    }
  }
}

TEST(CodecConfig, AacTellsAdtsByItsSyncWordAndNeedsItsChannels) {
  CodecConfigAac config;
  Bytes bytes;
  // A frame without a usable channel configuration settles nothing: there is nothing to serialize,
  // and the same object still accepts the next frame.
  EXPECT_EQ(config.Parse(ReadContext(AdtsFrame(Hex("0000"), 1, false, 0))), kNoConfiguration);
  EXPECT_EQ(config.Serialize(bytes), kNotAvailable);
  ASSERT_EQ(config.Parse(ReadContext(AdtsFrame(Hex("cccc 00"), 1, true))), kOk);
  // 0x1210 splits into object type 2, sampling index 4 (44100 Hz) and channel configuration 2.
  EXPECT_EQ(Serialized(config), Hex("1210"));
  EXPECT_EQ(config.Parse(ReadContext(Hex("1210"))), kNoConfiguration);  // The form is settled now.
  // 0x1690 has the sampling index 13, which is reserved. Empty input and a null context give no
  // configuration either.
  EXPECT_FALSE(Create(Hex("1690 ffff")) || Create({}) || CreateCodecConfig(nullptr));
}

TEST(CodecConfig, ReadsHexadecimalText) {
  // Spaces, colons and line breaks between digits are skipped. An odd last digit becomes a byte of
  // its own, so 1234567 ends in 07. Any other character, like the x in 0x12, empties the whole
  // result, as does a null text.
  const std::pair<const char*, Bytes> cases[] = {
      {"12 aB:Cd\nef", Hex("12abcdef")}, {"1234567", Hex("12345607")}, {"0x12", {}}, {nullptr, {}}};
  for (const auto& [text, expected] : cases) {
    Bytes buffer;
    const BitstreamContext context = BitstreamContextFromHex(text, buffer);
    EXPECT_EQ(Bytes(context.cursor, context.end), expected);
  }
}

}  // namespace
}  // namespace bitstream
