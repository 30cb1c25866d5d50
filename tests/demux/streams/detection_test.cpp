// When start-up ends, and which outputs it leaves.
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "demux/support/media.h"
#include "spl/aac/stream_descriptor.h"
#include "spl/ac3/stream_descriptor.h"
#include "spl/aes/stream_descriptor.h"
#include "spl/dts/stream_descriptor.h"
#include "spl/h264/stream_descriptor.h"
#include "spl/ts/packet.h"
#include "support/transport.h"

namespace test {
namespace {

using Names = std::vector<std::string>;
const char kAudioName[] = "Audio (PID 256 @ Prog# 1)";

Bytes MpegAudio() { return ReadFile(Clip("tone.mp2", "-map 1")); }

/// MPEG audio on PID 256 with the tables before each frame; `others` are listed too, and each sends `other_pes`.
Bytes Radio(const std::vector<PmtElement>& others, const std::map<uint16_t, uint16_t>& programs = {{1, 0x20}},
            const Bytes& other_pes = {}) {
  std::vector<PmtElement> elements = others;
  elements.push_back({0x03, 256});
  Multiplex mux;
  uint64_t pts = 0;
  ForEachChunk(MpegAudio(), 1152, [&](ByteSpan frame) {
    mux.AddSection(0, Pat(programs)).AddSection(0x20, Pmt(1, 256, elements));
    mux.AddPes(256, Pes(0xC0, frame, pts += 2160));
    for (const PmtElement& other : others) {
      if (!other_pes.empty()) mux.AddPes(other.pid, other_pes);
    }
  });
  return mux.bytes();
}

TEST(TransportStartUp, GivesUpOnAProgrammeThatNeverComes) {
  for (const size_t block_size : kBlockSizes) {
    RecordingHost host;
    host.Push(Radio({}, {{1, 0x20}, {2, 0x21}}), block_size);
    EXPECT_EQ(host.init_done_count, 1) << block_size;
    EXPECT_EQ(host.PinNames(), Names{kAudioName});
  }
}

TEST(TransportStartUp, GivesUpOnAPidThatStaysSilentOrUnrecognisable) {
  constexpr uint64_t kMillisecond = 27'000;
  const struct {
    const char* name;
    uint8_t stream_type;
    bool has_data;
    uint64_t pcr_step;  // from one repeat of the tables to the next; 0 for no PCR
    int repeats;
  } cases[] = {
      {"silent", 0x1B, false, 0, 11},
      {"silent, slow tables", 0x1B, false, 500 * kMillisecond, 11},
      {"silent, fast tables", 0x1B, false, 25 * kMillisecond, 40},
      {"unrecognisable", 0x1B, true, 100 * kMillisecond, 100},
      {"unrecognisable, no clock", 0x1B, true, 0, 400},
      {"sync layer without a descriptor", 0x12, false, 0, 400 - 20},
  };
  const Bytes audio = MpegAudio();
  for (const auto& [name, stream_type, has_data, pcr_step, repeats] : cases) {
    SCOPED_TRACE(name);
    const Bytes pmt = Pmt(1, 256, {{0x03, 256}, {stream_type, 300}});
    Multiplex mux;
    for (int i = 0; i < 20; ++i) mux.AddSection(0, Pat({{1, 0x20}})).AddSection(0x20, pmt);  // before any data
    size_t too_early = 0;
    for (int i = 0; i < repeats + 20; ++i) {
      if (i == repeats - 1) too_early = mux.bytes().size();
      const auto pcr = pcr_step ? std::optional(i * pcr_step) : std::nullopt;
      mux.AddPes(256, Pes(0xC0, ByteSpan(audio).subspan(i % 40 * 1152, 1152), i * 2160), pcr);
      if (has_data) mux.AddPes(300, Pes(0xE0, Bytes(100, 0x55)));
      mux.AddSection(0x20, pmt);
    }
    RecordingHost host;
    host.Push(ByteSpan(mux.bytes()).first(too_early), 1'316);
    EXPECT_EQ(host.init_done_count, 0);
    host.Push(ByteSpan(mux.bytes()).subspan(too_early), 1'316);
    host.Push(mux.bytes(), 1'316);  // the test is not repeated after every block
    EXPECT_EQ(host.init_done_count, 1);
    ASSERT_EQ(host.PinNames(), Names{kAudioName});
    EXPECT_FALSE(host.Pin("Audio").bytes.empty());
  }
}

// DTS without a core, as Blu-ray's secondary audio (stream_type 0xA2, DTS Express) and DTS-UHD carry it, is DTS-HD
// by its signalling, but the probe of DTS looks for core frames and never confirms it. Such a stream keeps no one
// waiting: the start-up ends in the same packet as without it, not a dozen PMTs and ten seconds of PCR later.
TEST(TransportStartUp, DoesNotWaitForAStreamThatNoProbeCanConfirm) {
  const Bytes express = Join({Hex("64582025"), RandomBytes(160)});  // an extension substream (ETSI TS 102 114, 7.4)
  const struct {
    const char* name;
    PmtElement element;
  } cases[] = {
      {"DTS Express", {0xA2, 300, Descriptor(0x05, Ascii("HDMV"))}},
      {"DTS-UHD", {0x06, 300, Descriptor(0x7F, Hex("21 00"))}},
  };
  const Bytes tone = ReadFile(Ffmpeg("tone-5s.mp2", "-f lavfi -i sine=r=48000:d=5 -c:a mp2"));
  const auto multiplex = [&](const std::optional<PmtElement>& other) {
    std::vector<PmtElement> elements = {{0x03, 256}};
    if (other) elements.push_back(*other);
    Multiplex mux;
    uint64_t pts = 0;
    size_t frames = 0;
    ForEachChunk(tone, 1152, [&](ByteSpan frame) {
      if (frames++ % 4 == 0) mux.AddSection(0, Pat({{1, 0x20}})).AddSection(0x20, Pmt(1, 256, elements));
      mux.AddPes(256, Pes(0xC0, frame, pts), pts * 300);
      mux.AddPes(300, Pes(0xBD, express, pts));  // listed or not
      pts += 2160;
    });
    return mux.bytes();
  };
  const auto settled_at = [](ByteSpan input, size_t block_size) {
    RecordingHost host;
    for (size_t offset = 0; offset < input.size(); offset += block_size) {
      host.Push(input.subspan(offset, std::min(block_size, input.size() - offset)), block_size);
      if (host.init_done_count > 0) return std::min(offset + block_size, input.size());
    }
    return input.size() + 1;
  };
  for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
    const size_t without = settled_at(multiplex({}), block_size);
    for (const auto& [name, element] : cases) {
      SCOPED_TRACE(testing::Message() << name << ", blocks of " << block_size);
      const Bytes input = multiplex(element);
      EXPECT_EQ(settled_at(input, block_size), without);
      RecordingHost host;
      host.PushToEnd(input, block_size);
      EXPECT_EQ(host.PinNames(), Names{kAudioName});
    }
  }
}

TEST(TransportStartUp, WaitsForTheNextKeyFrameOfALongGop) {
  const Bytes input = ReadFile(Ffmpeg("long_gop.ts",
                                      "-f lavfi -i testsrc2=s=176x144:r=25:d=10 -f lavfi -i sine=r=48000:d=10 -c:v "
                                      "libx264 -preset ultrafast -g 200 -c:a mp2 -pat_period 0.04"));
  RecordingHost host;
  host.Push(ByteSpan(input).subspan(100 * 188), 1'316);
  EXPECT_EQ(host.PinNames(), (Names{"Audio (PID 257 @ Prog# 1)", "H264 (PID 256 @ Prog# 1)"}));
  EXPECT_EQ(host.init_done_count, 1);
}

TEST(TransportStartUp, GivesAnOutputToAPidThatWakesAfterItWasGivenUp) {
  RecordingHost host;
  host.Push(Radio({{0x03, 300}}), 1'316);
  ASSERT_EQ(host.init_done_count, 1);
  ASSERT_EQ(host.PinNames(), Names{kAudioName});
  const Bytes awake = Radio({{0x03, 300}}, {{1, 0x20}}, Pes(0xC0, ByteSpan(MpegAudio()).first(10 * 1152)));
  for (int i = 0; i < 3; ++i) host.Push(awake);
  EXPECT_FALSE(host.Pin("Audio (PID 300").bytes.empty());
}

TEST(TransportStartUp, DoesNotWaitForSparseStreamsAndNamesThemFromThePmt) {
  const Bytes subtitling = Descriptor(0x59, Join({Ascii("fra"), Hex("10 0001 0001")}));
  const Bytes language = Descriptor(0x0A, Join({Ascii("eng"), {0}}));
  RecordingHost host;
  host.settings.m_llForwardedPid = 0x20;
  host.Push(Radio({{0x06, 300, subtitling},
                   {0x06, 301, Join({subtitling, language})},
                   {0x06, 302, Descriptor(0x56, Hex("667261 0900"))},
                   {0x90, 303},
                   {0x86, 304},
                   {0x05, 305, Descriptor(0x6F, {})},
                   {0x0B, 306},
                   {0x06, 307},
                   {0x06, 308, Descriptor(0x05, Ascii("CUEI"))}}),
            188);
  EXPECT_EQ(host.PinNames(), (Names{kAudioName, "~AIT (PID 305 @ Prog# 1)", "~DSM-CC (PID 306 @ Prog# 1)",
                                    "~PGS (PID 303 @ Prog# 1)", "~SpliceInfo (PID 304 @ Prog# 1)",
                                    "~Subtitle (PID 300 @ Prog# 1) lang:fra", "~Subtitle (PID 301 @ Prog# 1) lang:eng",
                                    "~Teletext (PID 302 @ Prog# 1)", "~Unreferenced (PID 32 @)"}));
  EXPECT_TRUE(SameBytes(host.Pin("~Subtitle (PID 300").descriptor->GetData(), subtitling));
  EXPECT_TRUE(SameBytes(host.Pin("~AIT").descriptor->GetData(), Descriptor(0x6F, {})));
  EXPECT_EQ(ToHex(ByteSpan(host.Pin("~Unreferenced").bytes).first(3)), ToHex(Hex("474020")));
}

TEST(TransportStartUp, WithSimpleDetectionBelievesThePmtAndLosesNothing) {
  for (const size_t block_size : kBlockSizes) {
    RecordingHost host;
    host.settings.m_bSimpleTSDetect = true;
    host.Push(Radio({{0x1B, 300}, {0x0F, 301}}), block_size);
    EXPECT_EQ(host.PinNames(), (Names{"AAC (PID 301 @ Prog# 1)", kAudioName, "H264 (PID 300 @ Prog# 1)"}));
    EXPECT_TRUE(SameBytes(host.Pin("Audio").bytes, MpegAudio())) << block_size;
  }
}

TEST(TransportStartUp, TakesPrivateAndRemappedStreamTypesOnRequest) {
  const Bytes pes = Pes(0xBD, ByteSpan(ReadFile(Clip("tone.ac3", "-map 1"))).first(768));
  RecordingHost host;
  host.settings.m_bAutoDetectPrivate = true;
  host.core().SetStreamTypeMapping(0xC1, 0x81);
  host.core().SetStreamTypeMapping(0x1B, 0x00);
  host.Push(Radio({{0x15, 300}, {0xC1, 301}, {0x1B, 302}}, {{1, 0x20}}, pes));
  EXPECT_EQ(host.init_done_count, 1);
  EXPECT_EQ(host.PinNames(), (Names{"AC3 (PID 301 @ Prog# 1)", kAudioName, "Private (PID 300 @ Prog# 1)"}));
}

// A recording filtered to a few PIDs holds no PAT and no PMT, so its PIDs are known by their PES headers alone.
TEST(TransportStartUp, FindsTheStreamsOfARecordingWithoutTables) {
  using Outputs = std::map<std::string, std::string>;  // each output's name, and the stream that ffmpeg reads
  const struct {
    const char* name;
    std::string arguments;
    std::set<uint16_t> pids;  // ffmpeg's first stream is on 256, its second on 257
    Outputs outputs;
  } cases[] = {
      {"H.264", "-map 0 -c:v libx264", {256}, {{"H264 (PID 256 @ Prog# 0)", "v:0"}}},
      {"HEVC", "-map 0 -c:v libx265 -x265-params log-level=none", {256}, {{"HEVC (PID 256 @ Prog# 0)", "v:0"}}},
      {"MPEG-2 video", "-map 0 -c:v mpeg2video", {256}, {{"Video (PID 256 @ Prog# 0)", "v:0"}}},
      {"MPEG-4 video", "-map 0 -c:v mpeg4", {256}, {{"MPEG4 (PID 256 @ Prog# 0)", "v:0"}}},
      {"MPEG audio", "-map 1 -c:a mp2", {256}, {{"Audio (PID 256 @ Prog# 0)", "a:0"}}},
      {"AAC", "-map 1 -c:a aac", {256}, {{"AAC (PID 256 @ Prog# 0)", "a:0"}}},
      // In private_stream_1, as DVB carries them.
      {"AC-3", "-map 1 -c:a ac3", {256}, {{"AC3 (PID 256 @ Prog# 0)", "a:0"}}},
      {"E-AC-3", "-map 1 -c:a eac3", {256}, {{"EAC3 (PID 256 @ Prog# 0)", "a:0"}}},
      {"DTS", "-map 1 -c:a dca", {256}, {{"DTS (PID 256 @ Prog# 0)", "a:0"}}},
      {"H.264 and MPEG audio",
       "-map 0 -map 1 -c:v libx264 -c:a mp2",
       {256, 257},
       {{"Audio (PID 257 @ Prog# 0)", "a:0"}, {"H264 (PID 256 @ Prog# 0)", "v:0"}}},
  };
  for (const auto& [name, arguments, pids, outputs] : cases) {
    const std::string path = Clip("untabled.ts", arguments);
    const Bytes recording = PacketsOf(ReadFile(path), pids);
    // A bit error that moves a packet with a PES header to a PID of its own makes it a lost packet, not a stream.
    Bytes damaged = recording;
    size_t moved = 20 * 188;
    while ((damaged.at(moved + 1) & 0x40) == 0) moved += 188;
    damaged[moved + 1] ^= 0x02;
    for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
      for (const bool is_damaged : {false, true}) {
        SCOPED_TRACE(testing::Message() << name << ", blocks of " << block_size << (is_damaged ? ", damaged" : ""));
        RecordingHost host;
        host.Play(is_damaged ? damaged : recording, block_size);
        EXPECT_EQ(host.StreamType(), E_STREAM_TYPE::kTransport);
        ASSERT_EQ(host.PinNames().size(), outputs.size());
        for (const auto& [output, stream] : outputs) {
          const Bytes& delivered = host.Pin(output).bytes;
          const Bytes expected = StreamBytes(path, stream);
          if (!is_damaged) {
            EXPECT_TRUE(SameBytes(delivered, expected)) << output;
          }
          EXPECT_GE(delivered.size() + SPL_TS::kPacketSize, expected.size()) << output;
        }
      }
    }
  }
}

// Some multiplexers begin each PES packet behind a long adaptation field, so that its header goes on in the PID's
// next packet. Without tables that header is all there is to know the PID by.
TEST(TransportStartUp, FindsTheStreamsOfARecordingWithoutTablesWhosePesHeadersTheirPacketsCut) {
  const struct {
    const char* name;
    std::string arguments;
    std::map<std::string, std::string> outputs;  // each output's name, and the stream that ffmpeg reads
  } cases[] = {
      {"H.264 and MPEG audio",
       "-map 0 -map 1 -c:v libx264 -c:a mp2",
       {{"Audio (PID 257 @ Prog# 0)", "a:0"}, {"H264 (PID 256 @ Prog# 0)", "v:0"}}},
      {"AAC", "-map 1 -c:a aac", {{"AAC (PID 256 @ Prog# 0)", "a:0"}}},
      // In private_stream_1, known by the frame behind the header.
      {"AC-3", "-map 1 -c:a ac3", {{"AC3 (PID 256 @ Prog# 0)", "a:0"}}},
  };
  for (const auto& [name, arguments, outputs] : cases) {
    const std::string path = Clip("untabled.ts", arguments);
    const Bytes stream = ReadFile(path);
    // ffmpeg's headers take 14 bytes with a PTS, 19 with a DTS too; the packet that holds a whole one may still hold
    // too little of the payload to know it by. The PES packets are those of the clip as made, which ffmpeg reads; it
    // reads the packed-anew ones alike once the first packet holds the stream_id.
    for (size_t cut = 1; cut <= 24; ++cut) {
      const Bytes recording = WithPesStartsCut(stream, {256, 257}, cut);
      for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
        SCOPED_TRACE(testing::Message() << name << ", cut after " << cut << " bytes, blocks of " << block_size);
        RecordingHost host;
        host.Play(recording, block_size);
        ASSERT_EQ(host.PinNames().size(), outputs.size());
        for (const auto& [output, ffmpeg_stream] : outputs) {
          EXPECT_TRUE(SameBytes(host.Pin(output).bytes, StreamBytes(path, ffmpeg_stream))) << output;
        }
      }
    }
  }
}

// A short recording may hold one PES header on a PID, in the PID's first packet: once the next packet of the PID
// follows it, it is no packet that a bit error has sent to a PID of its own, as the one on PID 0x300 is. Here the
// header comes with the only parameter sets.
TEST(TransportStartUp, FindsAStreamOfARecordingWithoutTablesByTheHeaderOfItsFirstPacket) {
  const std::string path = Clip("picture.ts", "-map 0 -c:v libx265 -x265-params log-level=none -frames:v 1");
  const Bytes recording = PacketsOf(ReadFile(path), {256});
  size_t unit_starts = 0;
  for (size_t offset = 0; offset < recording.size(); offset += SPL_TS::kPacketSize) {
    unit_starts += (recording[offset + 1] & 0x40) != 0;
  }
  ASSERT_EQ(unit_starts, 1u);
  Bytes stray(recording.begin(), recording.begin() + SPL_TS::kPacketSize);
  stray[1] |= 0x03;
  Bytes strayed = recording;
  strayed.insert(strayed.begin() + 4 * SPL_TS::kPacketSize, stray.begin(), stray.end());
  for (const Bytes& input : {recording, strayed}) {
    for (const size_t block_size : kBlockSizes) {
      SCOPED_TRACE(testing::Message() << (&input == &strayed ? "with a stray packet" : "alone") << ", blocks of "
                                      << block_size);
      RecordingHost host;
      host.Push(input, block_size);
      host.Finish();
      ASSERT_EQ(host.PinNames(), Names{"HEVC (PID 256 @ Prog# 0)"});
      EXPECT_TRUE(SameBytes(host.Pin("HEVC").bytes, StreamBytes(path, "v:0")));
    }
  }
}

// private_stream_1 carries teletext and subtitles as well, which begin with a data_identifier (ETSI EN 300 472,
// EN 300 743) and not with an audio frame: without a PMT to name them, they are known by it, and are not believed
// audio. Private data of another data_identifier get no output.
TEST(TransportStartUp, KnowsTeletextAndSubtitlesWithoutTablesByTheirDataIdentifier) {
  const Bytes teletext = Join({Hex("10 022C"), Bytes(44, 0xA7), Hex("022C"), Bytes(44, 0x15)});
  const Bytes subtitles = Hex("20 00 0F10 0001 0002 0000 FF");
  const Bytes other = Join({Hex("80 00 0F"), Bytes(40, 0x15)});
  Multiplex mux;
  uint64_t pts = 0;
  ForEachChunk(MpegAudio(), 1152, [&](ByteSpan frame) {
    pts += 2160;
    mux.AddPes(256, Pes(0xC0, frame, pts), pts * 300);
    mux.AddPes(300, Pes(0xBD, teletext, pts));
    mux.AddPes(301, Pes(0xBD, subtitles, pts));
    mux.AddPes(302, Pes(0xBD, other, pts));
  });
  const size_t pes_packets = MpegAudio().size() / 1152 + (MpegAudio().size() % 1152 != 0);
  for (const bool simple : {false, true}) {
    for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
      SCOPED_TRACE(testing::Message() << (simple ? "simple" : "probed") << ", blocks of " << block_size);
      RecordingHost host;
      host.settings.m_bSimpleTSDetect = simple;
      host.Play(mux.bytes(), block_size);
      EXPECT_EQ(host.PinNames(),
                (Names{"Audio (PID 256 @ Prog# 0)", "~Subtitle (PID 301 @ Prog# 0)", "~Teletext (PID 300 @ Prog# 0)"}));
      EXPECT_EQ(host.Pin("~Teletext").bytes.size(), pes_packets * teletext.size());
      EXPECT_EQ(host.Pin("~Subtitle").bytes.size(), pes_packets * subtitles.size());
    }
  }
}

// Without a PMT there is nothing to believe: a recording of a few PIDs is probed and delivered whole also so.
TEST(TransportStartUp, WithSimpleDetectionGivesARecordingWithoutTablesWhole) {
  const struct {
    std::string arguments;
    std::map<std::string, std::string> outputs;  // each output's name, and the stream that ffmpeg reads
  } cases[] = {
      {"-map 0 -map 1 -c:v libx264 -c:a mp2",
       {{"Audio (PID 257 @ Prog# 0)", "a:0"}, {"H264 (PID 256 @ Prog# 0)", "v:0"}}},
      {"-map 1 -c:a aac", {{"AAC (PID 256 @ Prog# 0)", "a:0"}}},
  };
  for (const auto& [arguments, outputs] : cases) {
    // Long enough that the start-up ends before the input does.
    const std::string path = Ffmpeg("untabled.ts",
                                    "-f lavfi -i testsrc2=s=176x144:r=25:d=3 -f lavfi -i sine=r=48000:d=3 -ac 2 -g 12 "
                                    "-preset ultrafast " +
                                        arguments);
    const Bytes recording = PacketsOf(ReadFile(path), {256, 257});
    for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
      SCOPED_TRACE(arguments + ", blocks of " + std::to_string(block_size));
      RecordingHost host;
      host.settings.m_bSimpleTSDetect = true;
      host.Push(recording, block_size);
      host.Finish();
      std::vector<std::string> names;
      for (const auto& [name, stream] : outputs) names.push_back(name);
      ASSERT_EQ(host.PinNames(), names);
      for (const auto& [name, stream] : outputs)
        EXPECT_TRUE(SameBytes(host.Pin(name).bytes, StreamBytes(path, stream)));
    }
  }
}

// A stream found by its PES header has no stream_type to believe: simple detection probes it all the same, also in a
// recording that ends before a full probe buffer.
TEST(TransportStartUp, ProbesTheStreamsOfARecordingWithoutTablesInEitherMode) {
  const struct {
    const char* duration;
    std::string arguments;
    std::map<std::string, std::string> outputs;  // each output's name, and the stream that ffmpeg reads
  } cases[] = {
      {"0.2", "-c:v libx264 -c:a mp2", {{"Audio (PID 257 @ Prog# 0)", "a:0"}, {"H264 (PID 256 @ Prog# 0)", "v:0"}}},
      {"1",
       "-c:v libx265 -x265-params log-level=none -c:a mp2",
       {{"Audio (PID 257 @ Prog# 0)", "a:0"}, {"HEVC (PID 256 @ Prog# 0)", "v:0"}}},
      {"1", "-c:v libx264 -c:a aac", {{"AAC (PID 257 @ Prog# 0)", "a:0"}, {"H264 (PID 256 @ Prog# 0)", "v:0"}}},
  };
  for (const auto& [duration, arguments, outputs] : cases) {
    const std::string d = duration;
    const std::string path =
        Ffmpeg("untabled_short.ts", "-f lavfi -i testsrc2=s=176x144:r=25:d=" + d + " -f lavfi -i sine=r=48000:d=" + d +
                                        " -ac 2 -g 12 -preset ultrafast " + arguments);
    const Bytes recording = PacketsOf(ReadFile(path), {256, 257});
    const std::vector<Record> streams = Ffprobe(path, "-show_streams");
    for (const bool simple : {false, true}) {
      for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
        SCOPED_TRACE(arguments + (simple ? ", simple" : ", probed") + ", blocks of " + std::to_string(block_size));
        RecordingHost host;
        host.settings.m_bSimpleTSDetect = simple;
        host.Play(recording, block_size);
        std::vector<std::string> names;
        for (const auto& [name, stream] : outputs) names.push_back(name);
        ASSERT_EQ(host.PinNames(), names);
        for (const auto& [name, stream] : outputs) {
          const RecordingPin& pin = host.Pin(name);
          ASSERT_TRUE(pin.descriptor && pin.descriptor->IsValid()) << name;
          EXPECT_TRUE(SameBytes(pin.bytes, StreamBytes(path, stream))) << name;
        }
        for (const RecordingPin& pin : host.pins) {
          if (const auto* h264 = dynamic_cast<const SPL_H264::H264StreamDescriptor*>(pin.descriptor.get())) {
            EXPECT_EQ((h264->sps.pic_width_in_mbs_minus1 + 1) * 16, streams.at(0).Number("width"));
          }
          if (const auto* audio = dynamic_cast<const SPL_AES::AESStreamDescriptor*>(pin.descriptor.get())) {
            EXPECT_EQ(audio->header.sample_rate, streams.at(1).Number("sample_rate"));
          }
        }
      }
    }
  }
}

// Tables that come only after a while, later than a multiplex should leave between two, adopt the streams that
// were found without them, whose names then take the programme's number.
TEST(TransportStartUp, GivesTheStreamsFoundWithoutTablesToTheProgrammeThatListsThem) {
  const std::string path = Ffmpeg("late_tables.ts",
                                  "-f lavfi -i testsrc2=s=176x144:r=25:d=4 -f lavfi -i sine=r=48000:d=4 -c:v libx264 "
                                  "-preset ultrafast -g 25 -c:a mp2");
  const Bytes full = ReadFile(path);
  const size_t untabled = full.size() / 2 / 188 * 188;
  const Bytes input =
      Join({PacketsOf(ByteSpan(full).first(untabled), {256, 257}), Bytes(full.begin() + untabled, full.end())});
  RecordingHost host;
  host.Play(input, 1'316);
  ASSERT_EQ(host.PinNames(), (Names{"Audio (PID 257 @ Prog# 1)", "H264 (PID 256 @ Prog# 1)"}));
  EXPECT_TRUE(SameBytes(host.Pin("H264").bytes, StreamBytes(path, "v:0")));
  EXPECT_TRUE(SameBytes(host.Pin("Audio").bytes, StreamBytes(path, "a:0")));
}

/// The stream without the packets of `pid` that come before its PCR has run for `seconds`, or without any.
Bytes WithoutPacketsOfPidFor(ByteSpan stream, uint16_t pid, std::optional<double> seconds) {
  Bytes kept;
  std::optional<uint64_t> first_pcr;
  double time = 0;
  for (size_t offset = 0; offset + SPL_TS::kPacketSize <= stream.size(); offset += SPL_TS::kPacketSize) {
    const ByteSpan packet = stream.subspan(offset, SPL_TS::kPacketSize);
    if ((packet[3] & 0x20) && packet[4] >= 7 && (packet[5] & 0x10)) {
      const uint64_t base =
          uint64_t{packet[6]} << 25 | packet[7] << 17 | packet[8] << 9 | packet[9] << 1 | packet[10] >> 7;
      time = static_cast<double>(base - first_pcr.value_or(base)) / 90'000;
      first_pcr = first_pcr.value_or(base);
    }
    if (((packet[1] & 0x1F) << 8 | packet[2]) == pid && (!seconds || time < *seconds)) continue;
    kept.insert(kept.end(), packet.begin(), packet.end());
  }
  return kept;
}

// The first PMTs of a programme may be lost. Behind a PAT that names their PID the programme's next PMT is awaited,
// also for several times the interval a multiplex should leave between two; only one that never comes leaves the
// PIDs to be known by their PES headers.
TEST(TransportStartUp, WaitsForThePmtThatThePatNames) {
  const std::string path = Ffmpeg("programme.ts",
                                  "-f lavfi -i testsrc2=s=176x144:r=25:d=4 -f lavfi -i sine=r=48000:d=4 -c:v libx264 "
                                  "-preset ultrafast -g 25 -c:a mp2");
  constexpr uint16_t kPmtPid = 0x1000;
  const struct {
    const char* name;
    std::optional<double> seconds;
    Names outputs;
  } cases[] = {
      {"0.3 s", 0.3, {"Audio (PID 257 @ Prog# 1)", "H264 (PID 256 @ Prog# 1)"}},
      {"0.6 s", 0.6, {"Audio (PID 257 @ Prog# 1)", "H264 (PID 256 @ Prog# 1)"}},
      {"1 s", 1.0, {"Audio (PID 257 @ Prog# 1)", "H264 (PID 256 @ Prog# 1)"}},
      {"2 s", 2.0, {"Audio (PID 257 @ Prog# 1)", "H264 (PID 256 @ Prog# 1)"}},
      {"never", std::nullopt, {"Audio (PID 257 @ Prog# 0)", "H264 (PID 256 @ Prog# 0)"}},
  };
  for (const auto& [name, seconds, outputs] : cases) {
    const Bytes input = WithoutPacketsOfPidFor(ReadFile(path), kPmtPid, seconds);
    const std::string stored = Store("pmt_late.ts", input);
    for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
      SCOPED_TRACE(std::string("PMTs lost for ") + name + ", blocks of " + std::to_string(block_size));
      RecordingHost host;
      host.Push(input, block_size);
      if (seconds) {
        EXPECT_EQ(host.init_done_count, 1) << "the wait is longer than the input";
      }
      host.Finish();
      ASSERT_EQ(host.PinNames(), outputs);
      EXPECT_TRUE(SameBytes(host.Pin("H264").bytes, StreamBytes(stored, "v:0")));
      EXPECT_TRUE(SameBytes(host.Pin("Audio").bytes, StreamBytes(stored, "a:0")));
    }
  }
}

// Live, the end of the input does not come: a clock that has run for longer than the tables' interval ends the wait.
TEST(TransportStartUp, StartsARecordingWithoutTablesBeforeItsEnd) {
  const std::string path =
      Ffmpeg("untabled_long.ts", "-f lavfi -i testsrc2=s=176x144:r=25:d=3 -c:v libx264 -preset ultrafast -g 25");
  const Bytes recording = PacketsOf(ReadFile(path), {256});
  RecordingHost host;
  host.Push(recording, 1'316);
  EXPECT_EQ(host.init_done_count, 1);
  ASSERT_EQ(host.PinNames(), Names{"H264 (PID 256 @ Prog# 0)"});
  const Bytes& delivered = host.pins.front().bytes;
  const Bytes video = StreamBytes(path, "v:0");
  ASSERT_GT(delivered.size(), video.size() / 2);
  EXPECT_TRUE(SameBytes(delivered, ByteSpan(video).first(delivered.size())));
}

TEST(TransportStartUp, TakesNoTableThatABitErrorHasSpoilt) {
  const Bytes pmt = Pmt(1, 256, {{0x03, 256}});
  const auto spoilt = [](Bytes section, size_t byte, uint8_t bit) {
    section.at(byte) ^= bit;
    return section;
  };
  const struct {
    const char* name;
    uint16_t pid;
    Bytes section;
  } cases[] = {
      {"PAT with another PMT PID", 0, spoilt(Pat({{1, 0x20}}), 11, 0x01)},
      {"PAT with a longer section_length", 0, spoilt(Pat({{1, 0x20}}), 2, 0x04)},
      {"PAT with a shorter section_length", 0, spoilt(Pat({{1, 0x20}}), 2, 0x04 | 0x01)},
      {"PMT with another stream_type", 0x20, spoilt(pmt, 12, 0x0C)},
      {"PMT with another PID", 0x20, spoilt(pmt, 14, 0x01)},
      {"PMT with a longer section_length", 0x20, spoilt(pmt, 2, 0x08)},
  };
  for (const auto& [name, pid, section] : cases) {
    SCOPED_TRACE(name);
    // The spoilt table comes first and then again and again, each time before the good one.
    Multiplex mux;
    uint64_t pts = 0;
    ForEachChunk(MpegAudio(), 1152, [&](ByteSpan frame) {
      mux.AddSection(pid, section).AddSection(0, Pat({{1, 0x20}})).AddSection(0x20, pmt);
      mux.AddPes(256, Pes(0xC0, frame, pts += 2160));
    });
    RecordingHost host;
    host.Push(mux.bytes(), 1'316);
    EXPECT_EQ(host.init_done_count, 1);
    EXPECT_EQ(host.PinNames(), Names{kAudioName});
    EXPECT_TRUE(SameBytes(host.Pin("Audio").bytes, MpegAudio()));
  }
}

// Multiplexers mislabel streams; what a stream carries wins only once its signalled codec's probe has refused it.
TEST(TransportStartUp, GivesAStreamThePinOfWhatItCarriesWhenItsStreamTypeSaysOtherwise) {
  const Bytes aac = ReadFile(Ffmpeg("tone.aac", "-f lavfi -i sine=r=48000:d=20 -c:a aac -f adts"));
  const Bytes mp2 = ReadFile(Ffmpeg("tone.mp2", "-f lavfi -i sine=r=48000:d=20 -c:a mp2 -f mp2"));
  const struct {
    uint8_t stream_type;
    const Bytes& content;
    std::string output;
  } cases[] = {
      {0x04, aac, "AAC (PID 256"},    // ADTS as MPEG-2 audio
      {0x0F, mp2, "Audio (PID 256"},  // MPEG audio as ADTS
      {0x03, mp2, "Audio (PID 256"},
      {0x0F, aac, "AAC (PID 256"},
  };
  for (const auto& [stream_type, content, output] : cases) {
    SCOPED_TRACE(output + " under stream_type " + std::to_string(stream_type));
    Multiplex mux;
    uint64_t pts = 90'000;
    ForEachChunk(content, 2'000, [&](ByteSpan piece) {
      mux.AddSection(0, Pat({{1, 0x20}})).AddSection(0x20, Pmt(1, 256, {{stream_type, 256}}));
      pts += 3'000;
      mux.AddPes(256, Pes(0xC0, piece, pts), pts * 300);
    });
    const ByteSpan input(mux.bytes());
    // A believed PMT is not believed against the stream's first frame, and it loses nothing.
    for (const bool simple : {false, true}) {
      SCOPED_TRACE(simple ? "simple detection" : "probed");
      for (const size_t length : {input.size() / 10 / 188 * 188, input.size()}) {
        RecordingHost host;
        host.settings.m_bSimpleTSDetect = simple;
        host.Push(input.first(length), 1'316);
        host.Finish();
        ASSERT_EQ(host.pins.size(), 1u) << length;
        EXPECT_TRUE(host.Pin(output).bytes.size() > content.size() / 20);
        const size_t delivered = host.Pin(output).bytes.size();
        EXPECT_TRUE(SameBytes(host.Pin(output).bytes, ByteSpan(content).first(delivered)));
        if (simple) {
          EXPECT_GT(delivered + 2 * 188, length * content.size() / input.size()) << "not whole";
        }
      }
      // One probe buffer's worth settles it, before the input ends.
      RecordingHost host;
      host.settings.m_bSimpleTSDetect = simple;
      host.Push(input, 1'316);
      EXPECT_EQ(host.PinNames().size(), 1u);
    }
  }
}

/// The clip with the PMT of its one programme listing PID 256 as `stream_type`, and without the first `lost` packets of
/// that PID, as a recording that joined it late.
Bytes Relabelled(const std::string& path, uint8_t stream_type, size_t lost = 0) {
  constexpr uint16_t kPmtPid = 0x1000;
  const Bytes bytes = ReadFile(path);
  Multiplex tables;
  Bytes relabelled;
  for (ByteSpan rest(bytes); rest.size() >= SPL_TS::kPacketSize; rest = rest.subspan(SPL_TS::kPacketSize)) {
    const auto pid = static_cast<uint16_t>((rest[1] & 0x1F) << 8 | rest[2]);
    if (pid == 256 && lost > 0) {
      --lost;
    } else if (pid == kPmtPid) {
      tables.AddSection(kPmtPid, Pmt(1, 256, {{stream_type, 256}}));
      Append(relabelled, ByteSpan(tables.bytes()).last(SPL_TS::kPacketSize));
    } else {
      Append(relabelled, rest.first(SPL_TS::kPacketSize));
    }
  }
  return relabelled;
}

// MPEG-2 video under the stream_type of H.264: its slices, whose start codes read as NAL unit headers, come across as
// an SPS, a PPS and H.264 slices at small picture sizes, and at some quantiser scales as an SPS of a defined profile.
TEST(TransportStartUp, GivesMpegVideoUnderTheStreamTypeOfH264ThePinOfMpegVideo) {
  const struct {
    const char* size;
    const char* rate;
    size_t lost;
  } cases[] = {
      {"176x144", "", 0},  // a slice at quantiser_scale_code 10 reads as an SPS of profile 83
      {"320x180", "-b:v 2M", 0}, {"320x240", "-b:v 2M", 0},  {"352x288", "-b:v 2M", 0},
      {"320x240", "-q:v 10", 0}, {"320x240", "-b:v 1M", 37},
  };
  for (const auto& [size, rate, lost] : cases) {
    const std::string path = Ffmpeg("mpeg2.ts", std::string("-f lavfi -i testsrc2=s=") + size +
                                                    ":r=25:d=2 -c:v mpeg2video -bf 2 -g 12 " + rate + " -f mpegts");
    const Bytes input = Relabelled(path, 0x1B, lost);
    const Bytes video = StreamBytes(path, "v:0");
    for (const size_t block_size : {188, 1'316, 65'536}) {
      SCOPED_TRACE(testing::Message() << size << " " << rate << ", " << lost << " lost, blocks of " << block_size);
      RecordingHost host;
      host.PushToEnd(input, block_size);
      ASSERT_EQ(host.PinNames(), Names{"Video (PID 256 @ Prog# 1)"});
      const Bytes& delivered = host.pins.front().bytes;
      if (lost == 0) {
        EXPECT_TRUE(SameBytes(delivered, video));
      } else {
        ASSERT_GT(delivered.size(), video.size() / 2);
        EXPECT_TRUE(SameBytes(delivered, ByteSpan(video).last(delivered.size())));
      }
    }
  }
}

// A believed stream whose first packet begins with a frame of its codec is described by that frame, as a probed one is.
TEST(TransportStartUp, WithSimpleDetectionDescribesAnAudioStreamByItsFirstFrame) {
  const struct {
    std::string arguments;
    std::string output;
  } cases[] = {
      {"-c:a eac3", "EAC3 (PID 256"},
      {"-c:a ac3", "AC3 (PID 256"},
      {"-c:a aac", "AAC (PID 256"},
      {"-c:a mp2", "Audio (PID 256"},
  };
  for (const auto& [arguments, output] : cases) {
    SCOPED_TRACE(arguments);
    const std::string path = Ffmpeg("believed.ts", "-f lavfi -i sine=r=48000:d=1 -ac 2 " + arguments);
    const Record stream = Ffprobe(path, "-show_streams").at(0);
    RecordingHost host;
    host.settings.m_bSimpleTSDetect = true;
    host.Play(ReadFile(path), 1'316);
    const RecordingPin& pin = host.Pin(output);
    ASSERT_TRUE(pin.descriptor->IsValid());
    EXPECT_TRUE(SameBytes(pin.bytes, StreamBytes(path, "a:0")));
    uint32_t rate = 0;
    uint32_t channels = 0;
    if (const auto* ac3 = dynamic_cast<const SPL_AC3::AC3StreamDescriptor*>(pin.descriptor.get())) {
      rate = ac3->header.sample_rate;
      channels = ac3->header.channel_count;
    } else if (const auto* aac = dynamic_cast<const SPL_AAC::AACStreamDescriptor*>(pin.descriptor.get())) {
      rate = aac->header.sample_rate;
      channels = aac->header.channel_count;
      EXPECT_FALSE(aac->GetData().empty());
    } else if (const auto* audio = dynamic_cast<const SPL_AES::AESStreamDescriptor*>(pin.descriptor.get())) {
      rate = audio->header.sample_rate;
      channels = audio->header.GetChannelCount();
    }
    EXPECT_EQ(rate, stream.Number("sample_rate"));
    EXPECT_EQ(channels, stream.Number("channels"));
  }
}

// Blu-ray's TrueHD need not carry an AC-3 core; its access units and major syncs show it.
TEST(TransportStartUp, FindsTrueHdWithoutAnAc3Core) {
  const char* const formats[] = {"-ac 2", "-af aformat=channel_layouts=5.1", "-ar 96000 -ac 2"};
  for (const char* format : formats) {
    for (const char* duration : {"1", "5"}) {
      const std::string path =
          Ffmpeg("truehd.m2ts", std::string("-f lavfi -i sine=r=48000:d=") + duration + " " + format +
                                    " -c:a truehd -strict -2 -mpegts_m2ts_mode 1 -f mpegts");
      const Record probed = Ffprobe(path, "-show_streams -select_streams 0").at(0);
      ASSERT_EQ(probed.Text("codec_name"), "truehd");
      for (const bool simple : {false, true}) {
        for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
          SCOPED_TRACE(testing::Message() << format << " for " << duration << " s, blocks of " << block_size
                                          << (simple ? ", simple detection" : ""));
          RecordingHost host;
          host.settings.m_bSimpleTSDetect = simple;
          host.Play(ReadFile(path), block_size);
          ASSERT_EQ(host.PinNames(), Names{"TrueHD (PID 4352 @ Prog# 1)"});
          const RecordingPin& pin = host.pins.front();
          EXPECT_TRUE(SameBytes(pin.bytes, StreamBytes(path, "0")));
          if (simple) continue;
          const auto& truehd = dynamic_cast<const SPL_AC3::AC3StreamDescriptor&>(*pin.descriptor);
          EXPECT_TRUE(truehd.IsValid());
          EXPECT_EQ(truehd.variant, SPL_AC3::Variant::kTrueHd);
          EXPECT_EQ(truehd.header.sample_rate, probed.Number("sample_rate"));
          EXPECT_EQ(truehd.header.channel_count, probed.Number("channels"));
        }
      }
    }
  }
}

TEST(ContainerStartUp, GoesOnForStreamsThatTheFirstBlockDoesNotSettle) {
  for (const char* format : {"vob", "vcd"}) {
    const Bytes input = ReadFile(PlainClip(format));
    RecordingHost host;
    host.settings.m_dwInitBufferSize = 10'000;
    host.Push(ByteSpan(input).first(12'000));
    ASSERT_EQ(host.init_done_count, 1) << format;
    ASSERT_LT(host.pins.size(), 2u);
    host.Push(ByteSpan(input).subspan(12'000), 1'316);
    host.Finish();
    const Bytes audio = StreamBytes(PlainClip(format), "a:0");
    const Bytes& delivered = host.Pin("Audio").bytes;
    ASSERT_GT(delivered.size(), audio.size() / 2);
    EXPECT_TRUE(SameBytes(delivered, ByteSpan(audio).last(delivered.size())));
  }
}

TEST(Detection, StartsAfreshAfterAResetInTheMiddleOfIt) {
  RecordingHost host;
  host.Push(Radio({{0x1B, 300}}, {{1, 0x20}}, Pes(0xE0, Bytes(100, 0x55))));
  ASSERT_EQ(host.init_done_count, 0);
  host.core().Reset();
  host.pins.clear();
  host.Rewind();
  host.Push(ReadFile(PlainClip("mpegts")), 1'316);
  EXPECT_EQ(host.PinNames(), (Names{"Audio (PID 257 @ Prog# 1)", "Video (PID 256 @ Prog# 1)"}));
}

TEST(Detection, EndsAlsoWhenTheHostWantsNoOutput) {
  for (const Bytes& input : {MpegAudio(), ReadFile(PlainClip("mpegts")), ReadFile(PlainClip("vob"))}) {
    RecordingHost host;
    host.accept_pins = false;
    host.Play(input);
    EXPECT_EQ(host.init_done_count, 1);
  }
}

// Were the buffer probed after every block, this would take many minutes.
TEST(Detection, FindsNothingInNoiseAndThenTheStreamBehindIt) {
  RecordingHost host;
  host.Push(RandomBytes(3'000'000), 188);
  EXPECT_EQ(host.StreamType(), E_STREAM_TYPE::kUnknown);
  EXPECT_TRUE(host.pins.empty());
  host.Push(ReadFile(PlainClip("mpegts")), 188);
  EXPECT_EQ(host.pins.size(), 2u);
}

// A short capture in one block, as the probe sees it whole: a lost or a misplaced packet breaks a counter, and leaves
// the sync bytes on their stride. Of two packets swapped, the one that comes early breaks the count from before, as
// one that a bit error sent from another PID does, and is dropped: the stream is then as ffmpeg reads it without it.
// So it is where the two are the stream's first, and the packet that begins its first PES packet comes second.
TEST(EndOfInput, AShortCaptureWithABrokenCounterIsATransportStream) {
  const struct {
    const char* codec;
    const char* arguments;
  } kCaptures[] = {
      {"HEVC", "-map 0 -t 0.3 -c:v libx265 -x265-params log-level=none"},
      {"LATM", "-map 1 -t 0.5 -c:a aac -mpegts_flags latm"},
      {"MPEG audio", "-map 1 -t 0.2 -c:a mp2"},
  };
  constexpr size_t kPacketSize = SPL_TS::kPacketSize;
  for (const auto& [codec, arguments] : kCaptures) {
    const Bytes capture = ReadFile(Clip("short.ts", std::string(arguments) + " -f mpegts"));
    ASSERT_LT(capture.size() / kPacketSize, 80u) << codec;
    std::vector<size_t> continuations;  // of the stream's PES packets
    size_t first = SIZE_MAX;            // the stream's first packet, which begins its first PES packet
    for (size_t at = 0; at < capture.size(); at += kPacketSize) {
      if (((capture[at + 1] & 0x1F) << 8 | capture[at + 2]) != 256) continue;
      first = std::min(first, at);
      if (!(capture[at + 1] & 0x40)) continuations.push_back(at);
    }
    ASSERT_GT(continuations.size(), 4u) << codec;
    const size_t middle = continuations[continuations.size() / 2];
    const auto at = [&](Bytes& bytes, size_t offset) { return bytes.begin() + static_cast<ptrdiff_t>(offset); };
    const auto without = [&](size_t packet) {
      Bytes bytes = capture;
      bytes.erase(at(bytes, packet), at(bytes, packet + kPacketSize));
      return bytes;
    };
    const auto swapped = [&](size_t packet) {
      Bytes bytes = capture;
      std::swap_ranges(at(bytes, packet), at(bytes, packet + kPacketSize), at(bytes, packet + kPacketSize));
      return bytes;
    };
    const struct {
      const char* damage;
      Bytes input;
      Bytes read;  ///< What ffmpeg is given.
    } kDamages[] = {
        {"a lost packet", without(middle), without(middle)},
        {"two packets swapped", swapped(middle), without(middle + kPacketSize)},
        {"the first two packets swapped", swapped(first), without(first + kPacketSize)},
    };
    for (const auto& [damage, input, read] : kDamages) {
      SCOPED_TRACE(std::string(codec) + " with " + damage);
      RecordingHost host(WithoutTimeProcessing());
      host.PushToEnd(input, RecordingHost::kBlockSize);
      EXPECT_EQ(host.StreamType(), E_STREAM_TYPE::kTransport);
      EXPECT_EQ(host.pins.size(), 1u);
      if (host.pins.size() != 1) continue;
      EXPECT_EQ(host.pins.front().id.pid, 256);
      EXPECT_TRUE(SameBytes(host.pins.front().bytes, StreamBytes(Store("damaged.ts", read), "0")));
    }
  }
}

// As the filter's host does: it pushes until detection ends or the input does, stops, connects, and runs again.
TEST(EndOfInput, GivesEveryStreamOfAShortCaptureByteForByte) {
  const char* const codecs[] = {"-c:v mpeg2video -c:a mp2", "-c:v libx264 -c:a aac", "-c:v libx264 -c:a ac3",
                                "-c:v libx264 -c:a eac3", "-c:v libx264 -c:a dca -strict -2"};
  for (const char* codec : codecs) {
    for (const char* duration : {"0.08", "0.2"}) {
      const std::string path = Ffmpeg("short.ts", std::string("-f lavfi -i testsrc2=s=176x144:r=25 -f lavfi -i "
                                                              "sine=r=48000 -ac 2 -map 0 -map 1 -t ") +
                                                      duration + " " + codec + " -f mpegts");
      for (const size_t block_size : {1'316, 65'536}) {
        SCOPED_TRACE(std::string(codec) + " for " + duration + " s, in blocks of " + std::to_string(block_size));
        RecordingHost host;
        host.Play(ReadFile(path), block_size);
        const std::vector<Record> streams = Ffprobe(path, "-show_streams");
        ASSERT_EQ(host.pins.size(), streams.size());
        for (const Record& stream : streams) {
          const auto pin = std::ranges::find(host.pins, stream.Number("id"),
                                             [](const RecordingPin& candidate) { return int64_t{candidate.id.pid}; });
          ASSERT_NE(pin, host.pins.end()) << stream.Text("codec_name");
          EXPECT_TRUE(SameBytes(pin->bytes, StreamBytes(path, stream.Text("index")))) << pin->name;
        }
      }
    }
  }
}

// Two frames of MPEG audio under the stream_type of ADTS settle in no run alone: MPEG audio that is not signalled must
// show more. A run that starts again from the start does not continue the bytes that detection kept of the one before.
TEST(EndOfInput, AStartUpLeftOpenDoesNotGoOnWithTheRunBefore) {
  const Bytes mp2 = ReadFile(Ffmpeg("two.mp2", "-f lavfi -i sine=r=48000 -c:a mp2 -frames:a 2 -f mp2"));
  Multiplex mux;
  uint64_t pts = 90'000;
  ForEachChunk(mp2, 1'152, [&](ByteSpan frame) {
    mux.AddSection(0, Pat({{1, 0x20}})).AddSection(0x20, Pmt(1, 256, {{0x0F, 256}}));
    pts += 2'160;
    mux.AddPes(256, Pes(0xC0, frame, pts), pts * 300);
  });
  for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
    RecordingHost host;
    host.Play(mux.bytes(), block_size);
    for (const RecordingPin& pin : host.pins) {
      ASSERT_LE(pin.bytes.size(), mp2.size()) << pin.name;
      EXPECT_TRUE(SameBytes(pin.bytes, mp2)) << pin.name;
    }
  }
}

TEST(Corpus, GivesTheAudioAndVideoThatFfprobeFinds) {
  SKIP_WITHOUT_CORPUS();
  for (const auto& entry : std::filesystem::directory_iterator(CorpusPath("streams"))) {
    const std::string path = CorpusPath("streams/" + entry.path().filename().string());
    if (path.ends_with("carousel.ts")) continue;  // no PAT, which ffprobe refuses too
    // Its encoder wrapped PES_packet_length, by which ffmpeg cuts bytes that belong to the stream: the tests of that
    // capture compare it with ffmpeg's within what the field says.
    const bool wrapped_lengths = path.ends_with("h264-aac-long-pes.ts");
    RecordingHost host;
    host.Play(ReadFile(path));
    for (const Record& stream : Ffprobe(path, "-show_streams -count_packets")) {
      const bool is_media = stream.Text("codec_type") == "video" || stream.Text("codec_type") == "audio";
      // A bare stream has no id, and is tested with the other bare streams.
      if (!is_media || !stream.Has("nb_read_packets") || !stream.Has("id")) continue;
      SCOPED_TRACE(path + " " + stream.Text("id"));
      const auto pin = std::ranges::find(host.pins, stream.Number("id"), [](const RecordingPin& candidate) {
        return int64_t{candidate.id.is_ts ? candidate.id.pid : 0x100 + candidate.id.stream_id};
      });
      if (pin == host.pins.end()) {
        ADD_FAILURE() << "no pin";
        continue;
      }
      if (!wrapped_lengths) {
        EXPECT_TRUE(SameBytes(pin->bytes, StreamBytes(path, stream.Text("index"))));
      }
    }
  }
}

TEST(Corpus, DvbDtsIsDtsAlsoWhenThePmtIsBelieved) {
  SKIP_WITHOUT_CORPUS();
  const std::string path = CorpusPath("streams/dvb-dts.ts");
  const Record probed = Ffprobe(path, "-show_streams").at(0);
  for (const bool simple : {false, true}) {
    SCOPED_TRACE(simple ? "simple" : "probed");
    RecordingHost host;
    host.settings.m_bSimpleTSDetect = simple;
    host.Play(ReadFile(path), 1'316);
    ASSERT_EQ(host.PinNames(), Names{"DTS (PID 257 @ Prog# 1)"});
    const RecordingPin& pin = host.Pin("DTS");
    EXPECT_TRUE(SameBytes(pin.bytes, StreamBytes(path, "0")));
    const auto* dts = dynamic_cast<const SPL_DTS::DTSStreamDescriptor*>(pin.descriptor.get());
    ASSERT_NE(dts, nullptr);
    if (simple) continue;
    EXPECT_EQ(dts->header.channel_count, probed.Number("channels"));
    EXPECT_EQ(dts->header.sample_rate, probed.Number("sample_rate"));
  }
}

TEST(Corpus, ARecordingOfOnePidIsATransportStream) {
  SKIP_WITHOUT_CORPUS();
  const std::string path = CorpusPath("streams/hevc-no-psi.ts");
  for (const size_t block_size : {size_t{188}, size_t{65'536}}) {
    RecordingHost host;
    host.Play(ReadFile(path), block_size);
    EXPECT_EQ(host.StreamType(), E_STREAM_TYPE::kTransport);
    ASSERT_EQ(host.PinNames(), Names{"HEVC (PID 257 @ Prog# 0)"});
    EXPECT_TRUE(SameBytes(host.pins.front().bytes, StreamBytes(path, "v:0")));
  }
}

// Its last PES packet is followed by packets of zeros, which ffmpeg leaves out by the PES_packet_length.
TEST(Corpus, AdtsUnderTheStreamTypeOfMpegAudioGetsAnAacOutput) {
  SKIP_WITHOUT_CORPUS();
  const std::string path = CorpusPath("streams/h264-aac-long-pes.ts");
  const Bytes expected = StreamBytes(path, "a:0");
  for (const size_t block_size : {1'316, 65'536}) {
    RecordingHost host;
    host.Play(ReadFile(path), block_size);
    const ByteSpan delivered(host.Pin("AAC (PID 100").bytes);
    ASSERT_GE(delivered.size(), expected.size());
    EXPECT_TRUE(SameBytes(delivered.first(expected.size()), expected)) << block_size;
    EXPECT_TRUE(std::ranges::all_of(delivered.subspan(expected.size()), [](uint8_t byte) { return byte == 0; }));
  }
}

TEST(Corpus, CapturesWithSilentPidsStartWithoutAnEndOfInput) {
  SKIP_WITHOUT_CORPUS();
  for (const auto& [file, output] : {std::pair{"h264-teletext.ts", "~Teletext"}, {"hevc-aac-scte35.ts", "HEVC"}}) {
    const Bytes input = ReadFile(CorpusPath(std::string("streams/") + file));
    RecordingHost host;
    for (int i = 0; i < 6; ++i) host.Push(input);  // the second holds three PMTs only
    ASSERT_EQ(host.init_done_count, 1) << file;
    EXPECT_FALSE(host.Pin(output).bytes.empty());
  }
}

TEST(Corpus, DamagedInputsGiveTheSameBytesInBlocksOfAnySize) {
  SKIP_WITHOUT_CORPUS();
  for (const auto& entry : std::filesystem::directory_iterator(CorpusPath("damaged"))) {
    const Bytes input = ReadFile(entry.path().string());
    RecordingHost large;
    RecordingHost small;
    large.Play(input);
    small.Play(input, 187);
    ASSERT_EQ(small.PinNames(), large.PinNames()) << entry.path();
    for (const RecordingPin& pin : large.pins) EXPECT_TRUE(SameBytes(small.Pin(pin.name).bytes, pin.bytes)) << pin.name;
  }
}

}  // namespace
}  // namespace test
