// Streams that appear after start-up: each gets its output as soon as its probe is sure, and loses nothing.
#include "demux/support/media.h"
#include "support/transport.h"

namespace test {
namespace {

constexpr uint16_t kVideoPid = 0x100;
constexpr uint16_t kPmtPid = 0x1000;  // ffmpeg's
/// What MPEG audio's probe wants, and some slack.
constexpr size_t kAudioBytesToSettle = 16 * 1152;

uint16_t PidOf(ByteSpan packet) { return static_cast<uint16_t>((packet[1] & 0x1F) << 8 | packet[2]); }

struct Segment {
  uint16_t audio_pid = 0;  ///< 0 for none
  uint16_t video_pid = kVideoPid;
  int start = 0;  ///< Seconds.
  const char* video = "libx264 -preset ultrafast";
  const char* duration = "3";
};

/// Video and MPEG audio, its tables with version `version`.
std::string Make(const Segment& segment, int version) {
  std::string arguments = std::string("-f lavfi -i testsrc2=s=176x144:r=25 -f lavfi -i sine=r=48000 -ac 2 -t ") +
                          segment.duration + " -map 0 ";
  if (segment.audio_pid) arguments += "-map 1 -c:a mp2 -streamid 1:" + std::to_string(segment.audio_pid) + " ";
  arguments += std::string("-c:v ") + segment.video + " -g 25 -streamid 0:" + std::to_string(segment.video_pid) +
               " -tables_version " + std::to_string(version) + " -output_ts_offset " + std::to_string(segment.start) +
               " -f mpegts";
  return Ffmpeg("segment.ts", arguments);
}

/// The segments one after the other, as a multiplexer that changes its PMT sends them.
Bytes Splice(const std::vector<std::string>& segments) {
  std::vector<Bytes> parts;
  for (const std::string& path : segments) parts.push_back(ReadFile(path));
  return Join(parts);
}

/// How far into `stream` `pid` has carried `payload` bytes, in whole packets.
size_t PrefixCarrying(ByteSpan stream, uint16_t pid, size_t payload) {
  size_t offset = 0;
  for (size_t carried = 0; offset < stream.size() && carried < payload; offset += 188) {
    if (PidOf(stream.subspan(offset)) == pid) carried += 184;
  }
  return offset;
}

TEST(LateStream, GetsItsOutputAtOnceAndEveryFrameFromTheFirst) {
  const struct {
    const char* name;
    Segment before;
    Segment after;
    std::string output;
    const char* stream;  ///< Of the second segment.
  } cases[] = {
      {"audio moves", {.audio_pid = 0x101}, {.audio_pid = 0x102, .start = 3}, "Audio (PID 258", "a:0"},
      {"audio is added", {}, {.audio_pid = 0x102, .start = 3}, "Audio (PID 258", "a:0"},
      {"H.264 moves",
       {.audio_pid = 0x101},
       {.audio_pid = 0x101, .video_pid = 0x110, .start = 3},
       "H264 (PID 272",
       "v:0"},
      {"MPEG-2 video moves",
       {.audio_pid = 0x101, .video = "mpeg2video"},
       {.audio_pid = 0x101, .video_pid = 0x110, .start = 3, .video = "mpeg2video"},
       "Video (PID 272",
       "v:0"},
  };
  for (const auto& [name, before, after, output, stream] : cases) {
    SCOPED_TRACE(name);
    const std::string second = Make(after, 1);
    const Bytes input = Splice({Make(before, 0), second});
    const Bytes expected = StreamBytes(second, stream);
    for (const size_t block_size : {1'316, 65'536}) {
      for (const bool simple : {false, true}) {
        RecordingHost host;
        host.settings.m_bSimpleTSDetect = simple;
        host.Push(input, block_size);
        host.Finish();
        EXPECT_TRUE(SameBytes(host.Pin(output).bytes, expected)) << block_size << (simple ? ", believing the PMT" : "");
      }
    }
  }
}

TEST(LateStream, GetsItsOutputWithinTheFramesThatItsProbeNeeds) {
  const std::string first = Make({.audio_pid = 0x101}, 0);
  const Bytes second = ReadFile(Make({.audio_pid = 0x102, .start = 3}, 1));
  RecordingHost host;
  host.Push(ReadFile(first), 1'316);
  host.Push(ByteSpan(second).first(PrefixCarrying(second, 0x102, kAudioBytesToSettle)), 1'316);
  EXPECT_FALSE(host.Pin("Audio (PID 258").bytes.empty());
}

TEST(LateStream, LosesOnlyWhatComesBeforeAPmtWhoseFirstPacketIsLost) {
  const std::string last = Make({.audio_pid = 0x103, .start = 6}, 2);
  Bytes third = ReadFile(last);
  size_t lost = 0;
  for (size_t offset = 0; offset < third.size(); offset += 188) {
    if (PidOf(ByteSpan(third).subspan(offset)) != kPmtPid) continue;
    third.erase(third.begin() + static_cast<ptrdiff_t>(offset), third.begin() + static_cast<ptrdiff_t>(offset + 188));
    lost = offset;
    break;
  }
  // Twice moved, and the second move is seen only with the PMT's next repetition.
  const Bytes input = Join({Splice({Make({.audio_pid = 0x101}, 0), Make({.audio_pid = 0x102, .start = 3}, 1)}), third});
  size_t unseen = 0;  // payload of the new PID before its PMT
  for (size_t offset = 0; offset < third.size(); offset += 188) {
    const ByteSpan packet = ByteSpan(third).subspan(offset);
    if (PidOf(packet) == kPmtPid && offset >= lost) break;
    if (PidOf(packet) == 0x103) unseen += 184;
  }
  const Bytes expected = StreamBytes(last, "a:0");
  RecordingHost host;
  host.Push(input, 1'316);
  host.Finish();
  const Bytes& delivered = host.Pin("Audio (PID 259").bytes;
  EXPECT_GE(delivered.size() + unseen, expected.size());
  EXPECT_TRUE(SameBytes(delivered, ByteSpan(expected).last(std::min(delivered.size(), expected.size()))));
}

TEST(LateStream, ThatComesJustBeforeTheEndSettlesOnWhatItHas) {
  const std::string last = Make({.audio_pid = 0x102, .start = 3, .duration = "0.08"}, 1);
  RecordingHost host;
  host.Push(Splice({Make({.audio_pid = 0x101}, 0), last}));
  host.Finish();
  EXPECT_TRUE(SameBytes(host.Pin("Audio (PID 258").bytes, StreamBytes(last, "a:0")));
}

// Were the data probed again from their start with each packet, this would take many minutes: AC-3's probe keeps
// all that it has found no frame in.
TEST(LateStream, IsProbedAtACostLinearInItsData) {
  RecordingHost host;
  host.Push(ReadFile(Make({.audio_pid = 0x101}, 0)));
  const Bytes pmt = Pmt(1, kVideoPid, {{0x03, 0x101}, {0x06, 0x300, Descriptor(0x6A, Hex("00"))}}, 1);
  Multiplex mux;
  ForEachChunk(Bytes(4'000'000, 0x55), 20'000, [&](ByteSpan piece) {
    mux.AddSection(0, Pat({{1, kPmtPid}})).AddSection(kPmtPid, pmt);
    mux.AddPes(0x300, Pes(0xBD, piece));
  });
  host.Push(mux.bytes(), 188);
  EXPECT_EQ(host.pins.size(), 2u);
}

// The start-up does not wait for it that long, so it is met as a stream that a PMT change brings.
TEST(LateStream, ThatThePmtListsFromTheStartButStartsSixSecondsLateLosesNothing) {
  const std::string path = Ffmpeg("late.ts",
                                  "-f lavfi -i testsrc2=s=176x144:r=25:d=10 -itsoffset 6 -f lavfi -i sine=r=48000:d=4 "
                                  "-map 0 -map 1 -c:v libx264 -preset ultrafast -g 25 -c:a mp2 -f mpegts");
  const Bytes input = ReadFile(path);
  for (const size_t block_size : {1'316, 65'536}) {
    RecordingHost host;
    host.Push(input, block_size);
    host.Finish();
    EXPECT_EQ(host.init_done_count, 1);
    EXPECT_TRUE(SameBytes(host.Pin("Audio (PID 257").bytes, StreamBytes(path, "a:0"))) << block_size;
  }
}

}  // namespace
}  // namespace test
