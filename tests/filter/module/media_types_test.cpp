// The media types of the automatic pins, compared with ffprobe's reading of the same files.
#include "filter/module/module_graph.h"
#include "support/loas.h"
#include "support/transport.h"

// These need the DirectShow declarations before them.
#include <dvdmedia.h>
#include <mmreg.h>

namespace test {
namespace {

using MediaTypes = ModuleTest;
using dshow::FourCcSubtype;
using vpushflt::Guid;

// The array reference takes a literal of exactly four characters and its terminator, so a code of
// any other length does not compile.
GUID FourCc(const char (&code)[5]) { return FourCcSubtype(MAKEFOURCC(code[0], code[1], code[2], code[3])); }

// No sink is connected here: playing the file is what makes the automatic pins appear, and their
// types are read afterwards. OutputPin throws if the file gave no pin of that major type. The
// types are returned by value and outlive the graph.
std::vector<CMediaType> TypesIn(const std::string& path, REFGUID major) {
  FilterGraph host;
  host.Play(ReadFile(path));
  return TypesOf(*host.OutputPin(major));
}

// Order and number count as well as the subtypes themselves, since a pin offers its types in order
// of preference: one type too many, or two swapped, fails.
void ExpectSubtypes(const std::vector<CMediaType>& types, const std::vector<GUID>& subtypes) {
  EXPECT_TRUE(std::ranges::equal(types, subtypes, {}, &CMediaType::subtype));
}

// The reference points into the type's own format block, so the type must outlive it. The size
// check keeps a short block from being read past its end. It does not look at formattype, so the
// caller picks a Format whose fields lie where the block has them.
template <class Format>
const Format& FormatOf(const CMediaType& type) {
  if (type.cbFormat < sizeof(Format)) throw std::runtime_error("the format block is too short");
  return *reinterpret_cast<const Format*>(type.pbFormat);
}

/// The codec data that a block of that format ends with.
ByteSpan CodecDataOf(const CMediaType& type) {
  // The sequence header of MPEG2VIDEOINFO starts at 132, inside a structure of 136 bytes. A block
  // of 136 + n bytes therefore holds n bytes of codec data from 132 on, and its last 4 bytes are
  // left out.
  if (type.formattype == FORMAT_MPEG2Video) return type.format().subspan(132, type.cbFormat - 136);
  // MPEG1VIDEOINFO has its header bytes at 96 but is padded to 104, so n is cbFormat - 104.
  if (type.formattype == FORMAT_MPEGVideo) return type.format().subspan(96, type.cbFormat - 104);
  // VIDEOINFOHEADER is 88 bytes long and what follows it is taken whole. VIDEOINFOHEADER2 is 112
  // bytes long, and here the block's last byte is left out of the comparison.
  return type.formattype == FORMAT_VideoInfo ? type.format().subspan(88)
                                             : type.format().subspan(112, type.cbFormat - 113);
}

// Each row encodes a clip, plays it, and compares the subtypes offered and the last type's format
// block with ffprobe's reading of the same clip.
TEST_F(MediaTypes, VideoAgreesWithFfprobe) {
  const std::vector<GUID> h264 = {Guid("8D2D71CB-243F-45E3-B2D8-5FD7967EC09B"), FourCc("H264")};
  const std::vector<GUID> hevc = {FourCc("HEVC"), Guid("55B845A5-8169-4BE7-BA63-6C4C2C01266D")};
  const std::string x264 = "-c:v libx264 -preset ultrafast ";
  const std::string x265 = "-c:v libx265 -preset ultrafast -x265-params log-level=0 ";
  const struct {
    const char* size;
    std::string arguments;
    std::vector<GUID> subtypes;
    GUID format;
    // What biHeight must hold. H.264 codes whole macroblocks of 16 lines, so 1080 lines become 68
    // * 16 = 1088. The HEVC rows expect the cropped height instead: 218 is no multiple of 8, the
    // smallest coding block, so it cannot be the coded one.
    LONG coded_height;
  } cases[] = {
      {"1920x1080", x264, h264, FORMAT_MPEG2Video, 1088},
      {"1440x1080", x264 + "-vf setsar=4/3 -flags +ildct", h264, FORMAT_MPEG2Video, 1088},
      {"720x576", x264 + "-vf setsar=64/45", h264, FORMAT_MPEG2Video, 576},
      {"352x288", x264 + "-vf setsar=2/1", h264, FORMAT_MPEG2Video, 288},
      {"1920x1080", x265, hevc, FORMAT_VideoInfo2, 1080},
      {"436x218", x265, hevc, FORMAT_VideoInfo2, 218},
      {"480x288", x265 + "-vf setsar=3/2", hevc, FORMAT_VideoInfo2, 288},
      {"720x576", "-c:v mpeg2video -aspect 16:9", {MEDIASUBTYPE_MPEG2_VIDEO}, FORMAT_MPEG2Video, 576},
      {"352x288", "-c:v mpeg2video", {MEDIASUBTYPE_MPEG2_VIDEO}, FORMAT_MPEG2Video, 288},
      {"352x288", "-c:v mpeg1video", {MEDIASUBTYPE_MPEG1Payload}, FORMAT_MPEGVideo, 288},
      {"352x288", "-c:v mpeg4", {FourCc("divx")}, FORMAT_VideoInfo, 288},
  };
  for (const auto& [size, arguments, subtypes, format, coded_height] : cases) {
    SCOPED_TRACE(size + (' ' + arguments));
    // Encode asks for a key frame at least every 12 frames, so 14 frames reach into a second group
    // of pictures.
    const std::string path = Encode("video.ts", "-an -frames:v 14 " + arguments, size);
    const Record probe = Ffprobe(path, "-show_streams").at(0);
    const auto types = TypesIn(path, MEDIATYPE_Video);
    ExpectSubtypes(types, subtypes);
    // The last type is the one checked in full. The reference is valid as long as `types` is.
    const CMediaType& type = types.back();
    ASSERT_TRUE(type.formattype == format);
    // HEVC is expected without a fixed sample size, MPEG-4 with 65535 and the others with 1. The
    // next check ties bFixedSizeSamples to that: it is set just where the size is not 0.
    EXPECT_EQ(type.lSampleSize, subtypes == hevc ? 0u : format == FORMAT_VideoInfo ? 65535u : 1u);
    EXPECT_EQ(type.bFixedSizeSamples, type.lSampleSize != 0);

    // VIDEOINFOHEADER and VIDEOINFOHEADER2 agree up to AvgTimePerFrame, so this view serves all
    // the rows for the two fields read next. Their bmiHeader lies at different offsets, 48 and 72.
    const auto& video = FormatOf<VIDEOINFOHEADER>(type);
    // The source rectangle is the picture as shown, 1080 lines even where biHeight is 1088.
    EXPECT_EQ(Raw(video.rcSource), Raw(RECT{0, 0, LONG(probe.Number("width")), LONG(probe.Number("height"))}));
    // In units of 100 ns: 10,000,000 / 25 = 400,000 for the clip's 25 frames a second. The MPEG-4
    // row expects 333,333, a thirtieth of a second, whatever the clip's rate.
    EXPECT_EQ(video.AvgTimePerFrame, format == FORMAT_VideoInfo ? 333'333 : 400'000);
    const Bytes stream = StreamBytes(path, "0");
    // The codec data must occur byte for byte in the elementary stream. Empty codec data fails
    // too, because a search for nothing finds an empty range.
    EXPECT_FALSE(std::ranges::search(stream, CodecDataOf(type)).empty());
    // These two formats begin with a VIDEOINFOHEADER, which has no aspect ratio and has bmiHeader
    // elsewhere, so they must not reach the VIDEOINFOHEADER2 view below.
    if (format == FORMAT_VideoInfo || format == FORMAT_MPEGVideo) {
      EXPECT_EQ(video.bmiHeader.biHeight, coded_height);
      continue;
    }
    const auto& video2 = FormatOf<VIDEOINFOHEADER2>(type);
    EXPECT_EQ(video2.bmiHeader.biHeight, coded_height);
    // ffprobe gives the ratio in lowest terms, so the type must too: 720x576 with pixels of 64:45
    // is 46080:25920, which is 16:9.
    EXPECT_EQ(std::to_string(video2.dwPictAspectRatioX) + ':' + std::to_string(video2.dwPictAspectRatioY),
              probe.Text("display_aspect_ratio"));
    // The MPEG-2 rows have the same structure, but their level is not compared.
    if (subtypes == h264) {
      EXPECT_EQ(FormatOf<MPEG2VIDEOINFO>(type).dwLevel, probe.Number("level"));
    }
  }
}

// The channels and the sample rate are checked in all the types a pin offers, but the format tag
// and the bytes behind WAVEFORMATEX in the last one alone.
TEST_F(MediaTypes, AudioAgreesWithFfprobe) {
  const GUID he_aac = FourCcSubtype(0x1610);
  const struct {
    const char* name;
    const char* arguments;
    std::vector<GUID> subtypes;
    WORD tag;
    const char* extra;  ///< Behind the last type's WAVEFORMATEX.
    // Where this is false, the byte rate is not compared with ffprobe's and need only be above
    // zero.
    bool has_bit_rate = true;
  } cases[] = {
      {"a.ts", "-c:a mp2 -b:a 192k", {FourCcSubtype(0x50)}, 0x50, "0200 00EE0200 0100 0000 0000 1C00 0000000000000000"},
      {"a.ts",
       "-c:a mp2 -ar 24000 -ac 1 -b:a 64k",
       {MEDIASUBTYPE_MPEG2_AUDIO, MEDIASUBTYPE_MPEG1AudioPayload},
       0x50,
       "0200 00FA0000 0800 0000 0000 0C00 0000000000000000"},
      {"a.ts", "-c:a libmp3lame -b:a 128k", {FourCcSubtype(0x55)}, 0x55, "0100 00000000 8001 0100 0000"},
      {"a.ts", "-c:a aac", {FourCcSubtype(0x1600), he_aac}, 0x1610, "0100 00000000000000000000 1190", false},
      {"a.ts",
       "-c:a aac -ac 6 -ar 44100 -mpegts_flags latm",
       {FourCcSubtype(0x1FF), he_aac},
       0x1610,
       "0300 00000000000000000000 1230",
       false},
      {"a.ts", "-c:a ac3 -ac 6", {MEDIASUBTYPE_DOLBY_AC3}, 0x2000, "0000000000"},
      {"a.ts", "-c:a eac3", {Guid("A7FB87AF-2D02-42FB-A4D4-05CD93843BDD")}, 0x2000, "0000000000"},
      {"a.ts", "-c:a dca -strict -2", {MEDIASUBTYPE_DTS}, 0x2001, "", false},
      {"a.ts", "-c:a s302m -strict -2 -sample_fmt s16", {vpushflt::media::kSubtypeSmpte302m}, 0, "", false},
      {"a.vob", "-c:a pcm_s16be -f vob", {MEDIASUBTYPE_DVD_LPCM_AUDIO}, 0, ""},
  };
  for (const auto& [name, arguments, subtypes, tag, extra, has_bit_rate] : cases) {
    SCOPED_TRACE(arguments);
    // The clip has a video stream as well, so ffprobe is told to select the audio and the pin is
    // looked up by its major type.
    const std::string path = Encode(name, std::string("-c:v mpeg2video ") + arguments);
    const Record probe = Ffprobe(path, "-show_streams -select_streams a").at(0);
    const auto types = TypesIn(path, MEDIATYPE_Audio);
    ExpectSubtypes(types, subtypes);
    for (const CMediaType& type : types) {
      const auto& wave = FormatOf<WAVEFORMATEX>(type);
      EXPECT_TRUE(type.formattype == FORMAT_WaveFormatEx);
      EXPECT_EQ(wave.nChannels, probe.Number("channels"));
      EXPECT_EQ(wave.nSamplesPerSec, probe.Number("sample_rate"));
      // WAVEFORMATEX is 18 bytes long, and cbSize must count exactly the bytes behind it.
      EXPECT_EQ(wave.cbSize, type.cbFormat - 18);
      // The type counts bytes and ffprobe bits: 192 kbit/s must be given as 24,000 bytes a second.
      EXPECT_TRUE(has_bit_rate ? wave.nAvgBytesPerSec * 8 == probe.Number("bit_rate") : wave.nAvgBytesPerSec > 0);
    }
    EXPECT_EQ(FormatOf<WAVEFORMATEX>(types.back()).wFormatTag, tag);
    // Passing `extra` through Hex and back drops its blanks, and a failure then prints both sides
    // as hex.
    EXPECT_EQ(ToHex(types.back().format().subspan(18)), ToHex(Hex(extra)));
  }
}

TEST_F(MediaTypes, PlatformsMpegAudioDecoderDecodesEveryFrameOfMpeg2AudioAtALowRate) {
  constexpr CLSID kMpegAudioDecoder = Guid("4A2286E0-7BEF-11CE-9BD9-0000E202599C");
  constexpr size_t kSamplesPerFrame = 1152;  // Layer II, ISO/IEC 13818-3
  const std::string path = Encode("lsf.ts", "-c:v mpeg2video -c:a mp2 -ar 24000 -b:a 96k");
  // ffprobe fills in nb_read_frames only when -count_frames makes it decode the stream.
  const Record probe = Ffprobe(path, "-count_frames -show_streams -select_streams a").at(0);
  FilterGraph host;
  // The first run has no sink and serves to create the audio pin, which can then be connected
  // while the graph is stopped.
  host.Play(ReadFile(path));
  const auto audio = host.OutputPin(MEDIATYPE_Audio);
  ExpectSubtypes(TypesOf(*audio), {MEDIASUBTYPE_MPEG2_AUDIO, MEDIASUBTYPE_MPEG1AudioPayload});
  const auto decoder = host.AddPlatformFilter(kMpegAudioDecoder);
  // No type is given, so the two pins settle on one themselves. The checks below expect the second
  // of the two offered.
  ASSERT_EQ(host.graph->ConnectDirect(audio.get(), PinOf(*decoder, PINDIR_INPUT).get(), nullptr), S_OK);
  CMediaType connected;
  ASSERT_EQ(audio->ConnectionMediaType(&connected), S_OK);
  EXPECT_TRUE(connected.subtype == MEDIASUBTYPE_MPEG1AudioPayload);
  const RendererPin& pcm = host.AddSink(*PinOf(*decoder, PINDIR_OUTPUT));
  // The file is played again from its start, now into the decoder. The sink was added after the
  // first run, so its bytes are those of this run alone.
  host.Play(ReadFile(path));
  // For the stereo clip, 1152 * 2 channels * 2 bytes = 4608 bytes a frame. The exact total shows
  // that no frame is lost at either end.
  const size_t frame_bytes = kSamplesPerFrame * probe.Number("channels") * sizeof(int16_t);
  EXPECT_EQ(pcm.bytes.size(), probe.Number("nb_read_frames") * frame_bytes);
}

/// The frames of `path`'s first stream, one a PES packet, under a PMT of that stream alone.
std::string Repacked(const std::string& path, const PmtElement& element, const Bytes& program_info = {}) {
  const Bytes pmt = Pmt(1, kAudioPid, {element}, 0, program_info);
  Multiplex multiplex;
  // The whole stream is cut by the size of its first packet, so the chunks are frames where the
  // packets are all of that size. The PAT and PMT are repeated before each of them.
  ForEachChunk(StreamBytes(path, "0"), Ffprobe(path, "-show_packets").at(0).Number("size"), [&](ByteSpan frame) {
    multiplex.AddSection(0, Pat({{1, kPmtPid}})).AddSection(kPmtPid, pmt).AddPes(kAudioPid, Pes(0xBD, frame, 0), 0);
  });
  return Store("repacked.ts", multiplex.bytes());
}

// An empty list would pass, so the callers check the subtypes first.
void ExpectAudioOf(const Record& probe, const std::vector<CMediaType>& types, bool has_bit_rate = false) {
  for (const CMediaType& type : types) {
    const auto& wave = FormatOf<WAVEFORMATEX>(type);
    EXPECT_EQ(wave.nChannels, probe.Number("channels"));
    EXPECT_EQ(wave.nSamplesPerSec, probe.Number("sample_rate"));
    if (has_bit_rate) {
      EXPECT_EQ(wave.nAvgBytesPerSec * 8, probe.Number("bit_rate"));
    }
  }
}

const std::vector<GUID> kDtsHd = {FourCcSubtype(0x68737464), FourCcSubtype(0x2001)};

// A disc's PMT carries the "HDMV" registration in program_info, and may repeat it in a stream's own descriptors with
// the stream_type behind it. TrueHD is known by its major syncs, or, where it has one, by its AC-3 core.
TEST_F(MediaTypes, BluRayAudioAgreesWithFfprobe) {
  const struct {
    const char* codec;
    uint8_t stream_type;
    std::vector<GUID> subtypes;
    bool has_bit_rate;
  } cases[] = {{"pcm_bluray", 0x80, {MEDIASUBTYPE_DVD_LPCM_AUDIO}, true},
               {"ac3", 0x83, {Guid("EB27CEC4-163E-4CA3-8B74-8E25F91B517E")}, true},
               {"truehd -strict -2", 0x83, {Guid("EB27CEC4-163E-4CA3-8B74-8E25F91B517E")}, false},
               {"eac3", 0x84, {Guid("A7FB87AF-2D02-42FB-A4D4-05CD93843BDD")}, true},
               {"eac3", 0xA1, {Guid("A7FB87AF-2D02-42FB-A4D4-05CD93843BDD")}, true},
               {"dca -strict -2", 0x85, kDtsHd, false},
               {"dca -strict -2", 0x86, kDtsHd, false},
               {"dca -strict -2", 0xA2, kDtsHd, false}};
  const Bytes hdmv = Descriptor(0x05, Ascii("HDMV"));
  for (const auto& [codec, stream_type, subtypes, has_bit_rate] : cases) {
    const std::string path = Encode("disc.m2ts", std::string("-vn -ac 6 -c:a ") + codec);
    const Record probe = Ffprobe(path, "-show_streams").at(0);
    // Tag 0x05 and length 8: the four letters and four more bytes, the second of which is the
    // stream_type.
    const Bytes own = Join({Hex("0508"), Ascii("HDMV"), {0xFF, stream_type, 0x61, 0x7F}});
    // The registration is put in one place at a time, and both must lead to the same types.
    for (const bool in_program_info : {false, true}) {
      SCOPED_TRACE(codec + std::string(in_program_info ? " in program_info" : " in ES_info"));
      const PmtElement element{stream_type, kAudioPid, in_program_info ? Bytes{} : own};
      const auto types = TypesIn(Repacked(path, element, in_program_info ? hdmv : Bytes{}), MEDIATYPE_Audio);
      ExpectSubtypes(types, subtypes);
      ExpectAudioOf(probe, types, has_bit_rate);
    }
  }
}

// EN 300 468, annex G: stream_type 0x06 with a DTS descriptor or a registration.
TEST_F(MediaTypes, DvbDtsAgreesWithFfprobe) {
  const std::string path = Encode("dts.ts", "-vn -ac 6 -c:a dca -strict -2");
  const Record probe = Ffprobe(path, "-show_streams").at(0);
  // Put before the DTS descriptor in one case, so that the stream must be recognised by a
  // descriptor that is not its first.
  const Bytes language = Descriptor(0x0A, Join({Ascii("eng"), {0}}));
  const std::pair<Bytes, std::vector<GUID>> cases[] = {
      {Hex("7B07 8005 06E4 080C 00"), {MEDIASUBTYPE_DTS}},
      {Join({language, Hex("7B07 8005 06E4 080C 00")}), {MEDIASUBTYPE_DTS}},
      {Descriptor(0x05, Ascii("DTS2")), {MEDIASUBTYPE_DTS}},
      {Hex("7F02 0E07"), kDtsHd},
  };
  for (const auto& [descriptors, subtypes] : cases) {
    SCOPED_TRACE(ToHex(descriptors));
    const auto types = TypesIn(Repacked(path, {0x06, kAudioPid, descriptors}), MEDIATYPE_Audio);
    ExpectSubtypes(types, subtypes);
    ExpectAudioOf(probe, types);
  }
  // Without the corpus the test ends here and passes on the streams made above.
  if (CorpusPath("").empty()) return;
  const std::string capture = CorpusPath("streams/dvb-dts.ts");
  const auto types = TypesIn(capture, MEDIATYPE_Audio);
  ExpectSubtypes(types, {MEDIASUBTYPE_DTS});
  ExpectAudioOf(Ffprobe(capture, "-show_streams").at(0), types);
}

/// LATM in which the AudioSpecificConfig of AAC LC at 48 kHz has `channel_configuration`, and the payloads are empty.
std::string LatmWith(uint32_t channel_configuration) {
  // The fields fill two bytes, 5 + 4 + 4 + 3 bits: configuration 11 gives 11D8 and 13 gives 11E8.
  const Bytes config = BitPacker().Bits(5, 2).Bits(4, 3).Bits(4, channel_configuration).Bits(3, 0).bytes();
  const Bytes frame = LoasFrame(config, Bytes(8));
  Multiplex multiplex;
  for (uint64_t i = 0; i < 60; ++i) {
    if (i % 10 == 0) {
      multiplex.AddSection(0, Pat({{1, kPmtPid}})).AddSection(kPmtPid, Pmt(1, kAudioPid, {{0x11, kAudioPid}}));
    }
    // A frame of 1024 samples at 48 kHz lasts 1024 * 90,000 / 48,000 = 1,920 ticks.
    multiplex.AddPes(kAudioPid, Pes(0xC0, frame, 90'000 + i * 1'920));
  }
  return Store("latm.ts", multiplex.bytes());
}

// ffmpeg gives 6.1 a program_config_element, in the first ADTS frame only; ISO/IEC 14496-3 table 1.19 gives 6.1 and
// 22.2 configurations of their own.
TEST_F(MediaTypes, AacChannelLayoutsAgreeWithFfprobe) {
  const std::string layout = "-vn -c:a aac -ac 7 -af aformat=channel_layouts=6.1 ";
  const GUID he_aac = FourCcSubtype(0x1610);
  const std::string adts = Encode("a.ts", layout);
  const std::string loas = Encode("a.ts", layout + "-mpegts_flags latm");
  const std::string mp4 = Encode("a.m4a", layout);
  for (const std::string& path : {adts, loas}) {
    // Both encodes ask for the name a.ts, so this comparison relies on Encode returning different
    // paths for them.
    SCOPED_TRACE(path == adts ? "ADTS" : "LATM");
    const auto types = TypesIn(path, MEDIATYPE_Audio);
    ExpectSubtypes(types, {FourCcSubtype(path == adts ? 0x1600 : 0x1FF), he_aac});
    ExpectAudioOf(Ffprobe(path, "-show_streams").at(0), types);
    // The AudioSpecificConfig follows the 18 bytes of WAVEFORMATEX and 12 more of HEAACWAVEINFO.
    const ByteSpan config = types.back().format().subspan(30);
    // A plain configuration takes two bytes, so a longer one shows that the program_config_element
    // is in it.
    EXPECT_GT(config.size(), 6u);
    // The MP4 file holds ffmpeg's own AudioSpecificConfig, and the pin's must occur in it
    // unchanged.
    const Bytes ffmpegs = ReadFile(mp4);
    EXPECT_FALSE(std::ranges::search(ffmpegs, config).empty()) << ToHex(config);
  }
  for (const uint32_t channel_configuration : {11, 13}) {
    SCOPED_TRACE(channel_configuration);
    const std::string path = LatmWith(channel_configuration);
    const auto types = TypesIn(path, MEDIATYPE_Audio);
    ExpectSubtypes(types, {FourCcSubtype(0x1FF), he_aac});
    for (const CMediaType& type : types) {
      // ffprobe finds no rate in payloads that do not decode.
      EXPECT_EQ(FormatOf<WAVEFORMATEX>(type).nChannels, Ffprobe(path, "-show_streams").at(0).Number("channels"));
      EXPECT_EQ(FormatOf<WAVEFORMATEX>(type).nSamplesPerSec, 48'000u);
    }
    // The configuration must come out as LatmWith packed it.
    EXPECT_EQ(ToHex(types.back().format().subspan(30)),
              ToHex(BitPacker().Bits(5, 2).Bits(4, 3).Bits(4, channel_configuration).Bits(3, 0).bytes()));
  }
}

// The input is a bare elementary stream with no transport stream around it, and a single type is
// expected.
TEST_F(MediaTypes, BareH263AgreesWithFfprobe) {
  const std::string path = Encode("video.h263", "-an -q:v 2");
  const Record probe = Ffprobe(path, "-show_streams").at(0);
  const auto types = TypesIn(path, MEDIATYPE_Video);
  ExpectSubtypes(types, {FourCc("h263")});
  const BITMAPINFOHEADER& bitmap = FormatOf<VIDEOINFOHEADER2>(types.at(0)).bmiHeader;
  EXPECT_EQ(bitmap.biWidth, probe.Number("width"));
  EXPECT_EQ(bitmap.biHeight, probe.Number("height"));
}

}  // namespace
}  // namespace test
