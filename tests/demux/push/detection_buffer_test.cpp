// When the core looks at what it has gathered, and how much of a block it takes while it does not know the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "demux/support/media.h"
#include "support/transport.h"

namespace test {
namespace {

/// A program stream of at least `size` bytes: the plain clip, repeated.
Bytes ProgramStream(size_t size) {
  const Bytes clip = ReadFile(PlainClip("vob"));
  Bytes bytes;
  while (bytes.size() < size) bytes.insert(bytes.end(), clip.begin(), clip.end());
  return bytes;
}

/// The number of the block after which detection has ended, or 0.
size_t BlocksUntilDetected(RecordingHost& host, ByteSpan input, const std::vector<size_t>& first_blocks,
                           size_t block_size) {
  size_t offset = 0;
  for (size_t block = 1; offset < input.size(); ++block) {
    const size_t size =
        std::min(block <= first_blocks.size() ? first_blocks[block - 1] : block_size, input.size() - offset);
    host.Push(input.subspan(offset, size), size);
    offset += size;
    if (host.init_done_count > 0) return block;
  }
  return 0;
}

TEST(DetectionBuffer, IsExaminedOnceItHoldsEnoughAndThenOnlyWhenItGrewAlotOrIsHalfFull) {
  const Bytes input = ProgramStream(1'100'000);
  const struct {
    const char* name;
    std::vector<size_t> first_blocks;
    size_t block_size;
    size_t detected_after;
  } cases[] = {
      {"one large first block", {120'000}, 20'000, 1},
      // From the sixth block on there is enough, but no block is more than twice what came before it.
      {"even blocks, until half the megabyte is used", {}, 20'000, 27},
      {"a block of more than twice what came before", {20'000, 20'000, 20'000, 20'000, 20'000, 210'000}, 20'000, 6},
      {"a block of just twice what came before", {100'000, 200'000}, 20'000, 14},
  };
  for (const auto& [name, first_blocks, block_size, detected_after] : cases) {
    SCOPED_TRACE(name);
    QConfigExt settings;
    settings.m_dwInitBufferSize = 102'400;
    RecordingHost host(settings);
    EXPECT_EQ(BlocksUntilDetected(host, input, first_blocks, block_size), detected_after);
    EXPECT_EQ(host.StreamType(), E_STREAM_TYPE::kProgram);
    EXPECT_EQ(host.psi_texts.size(), 1u);
  }
}

TEST(DetectionBuffer, TheEndOfTheInputIsExaminedHoweverLittleCame) {
  RecordingHost host;
  host.Push(ByteSpan(ProgramStream(1)).first(50'000), 10'000);
  ASSERT_EQ(host.init_done_count, 0);
  host.Finish();
  EXPECT_EQ(host.init_done_count, 1);
  EXPECT_EQ(host.StreamType(), E_STREAM_TYPE::kProgram);
}

/// Pushes the input in blocks of each size and expects each output to come out whole, as ffmpeg reads its stream.
void ExpectStreamsOfFfmpeg(const std::string& path, const std::vector<std::pair<std::string, std::string>>& outputs) {
  const Bytes input = ReadFile(path);
  for (const size_t block_size : {input.size(), size_t{65'536}, size_t{4'096}, size_t{1'316}, size_t{188}, size_t{7}}) {
    SCOPED_TRACE(path + " in blocks of " + std::to_string(block_size));
    RecordingHost host;
    host.Push(input, block_size);
    host.Finish();
    ASSERT_EQ(host.pins.size(), outputs.size()) << testing::PrintToString(host.PinNames());
    for (const auto& [name, stream] : outputs) EXPECT_TRUE(SameBytes(host.Pin(name).bytes, StreamBytes(path, stream)));
  }
}

// Detection ends at a block's end, and what it read reaches the outputs: each stream comes out whole, as ffmpeg
// reads it, whether the input comes in one block or in many. A program or system stream settles its streams in the
// first pass over the buffer, or at the end of a short input; at 4 Mbit/s that pass ends within a pack, which the
// next block completes.
TEST(DetectionBuffer, WhatDetectionReadReachesTheOutputsHoweverTheInputIsCut) {
  const std::string four_seconds = "-f lavfi -i testsrc2=d=4 -f lavfi -i sine=d=4 -c:a mp2 ";
  const std::string fast = four_seconds + "-b:v 4M ";
  const struct {
    std::string path;
    std::vector<std::pair<std::string, std::string>> outputs;  // name, ffmpeg's stream
  } cases[] = {
      {PlainClip("mpegts"), {{"Audio", "a:0"}, {"Video", "v:0"}}},
      {Clip("bare.bin", "-map 1 -c:a mp2 -f mp2"), {{"AES", "a:0"}}},
      {PlainClip("vob"), {{"Audio", "a:0"}, {"Video", "v:0"}}},
      {Ffmpeg("long.vob", four_seconds + "-c:v mpeg2video -f vob"), {{"Audio", "a:0"}, {"Video", "v:0"}}},
      {Ffmpeg("long.mpg", four_seconds + "-c:v mpeg1video -f mpeg"), {{"Audio", "a:0"}, {"Video", "v:0"}}},
      {Ffmpeg("fast.vob", fast + "-c:v mpeg2video -f vob"), {{"Audio", "a:0"}, {"Video", "v:0"}}},
      {Ffmpeg("fast.mpg", fast + "-c:v mpeg1video -f mpeg"), {{"Audio", "a:0"}, {"Video", "v:0"}}},
  };
  for (const auto& [path, outputs] : cases) ExpectStreamsOfFfmpeg(path, outputs);
}

/// `path` from one byte into its first packet of `stream_id` on, as a recording that began there has it.
std::string CutIntoFirstPacket(const std::string& path, uint8_t stream_id) {
  const Bytes bytes = ReadFile(path);
  const Bytes start_code = {0, 0, 1, stream_id};
  const auto packet = std::ranges::search(bytes, start_code).begin();
  return Store("cut-" + std::to_string(stream_id) + "-" + path.substr(path.rfind('/') + 1),
               ByteSpan(bytes).subspan(static_cast<size_t>(packet - bytes.begin()) + 1));
}

// A stream that settles once the detection buffer is gone begins with the packets that its probe read, as one that
// settles inside it does: a second audio track that begins seconds in, and an audio stream whose probe the buffer
// ends before it is sure, when the input is a recording that began inside an audio packet (its bytes are of no
// packet). Each track comes out whole, as ffmpeg reads it, however the input is cut.
TEST(DetectionBuffer, AStreamThatSettlesAfterDetectionBeginsWithItsFirstPacket) {
  const std::string late_track =
      "-f lavfi -i testsrc2=s=320x240:r=25:d=3 -f lavfi -i sine=r=48000:d=3 -itsoffset 1.5 -f lavfi -i "
      "sine=f=880:r=48000:d=1.5 -map 0 -map 1 -map 2 -c:v mpeg2video -threads 4 -b:v 4M -c:a mp2 ";
  const std::vector<std::pair<std::string, std::string>> three = {
      {"Video", "v:0"}, {"Audio (ID 192", "a:0"}, {"Audio (ID 193", "a:1"}};
  ExpectStreamsOfFfmpeg(Ffmpeg("late-track.mpg", late_track + "-f mpeg"), three);
  ExpectStreamsOfFfmpeg(Ffmpeg("late-track.vob", late_track + "-f vob"), three);
  const std::string recording = Ffmpeg("cut-in-audio.mpg",
                                       "-f lavfi -i testsrc2=s=1280x720:r=25:d=20 -f lavfi -i sine=f=440:r=48000:d=20 "
                                       "-pix_fmt yuv420p -t 20 -c:v mpeg2video -b:v 4M -c:a mp2 -f mpeg");
  ExpectStreamsOfFfmpeg(CutIntoFirstPacket(recording, 0xC0), {{"Video", "v:0"}, {"Audio", "a:0"}});
}

// A capture shorter than the size that detection waits for is detected at its end only. Its few MPEG audio frames
// are too few for the audio probe to be sure before, but at the end they are all there is.
TEST(DetectionBuffer, AShortProgramStreamReachesTheOutputsWhole) {
  SKIP_WITHOUT_CORPUS();
  ExpectStreamsOfFfmpeg(CorpusPath("streams/mpeg2-mp2.mpg"), {{"Audio", "a:0"}, {"Video", "v:0"}});
}

// What detection read is parsed again for the outputs, but a loss in it counts once.
TEST(DetectionBuffer, ALossWhileDetectingCountsOnce) {
  Bytes input = ReadFile(PlainClip("mpegts"));
  constexpr uint16_t kVideoPid = 256;
  size_t at = 0;
  for (int seen = 0; at + 188 <= input.size(); at += 188) {
    if (((input[at + 1] & 0x1F) << 8 | input[at + 2]) == kVideoPid && ++seen == 4) break;
  }
  input.erase(input.begin() + static_cast<ptrdiff_t>(at), input.begin() + static_cast<ptrdiff_t>(at + 188));
  for (const size_t block_size : {input.size(), size_t{1'316}}) {
    SCOPED_TRACE(block_size);
    RecordingHost host;
    host.Push(input, block_size);
    host.Finish();
    EXPECT_EQ(host.core().GetValue(DMX::ValueId::kLostPackets), 1);
    EXPECT_EQ(host.core().GetPidValue(DMX::ValueId::kPidCounter, kVideoPid), 1);
  }
}

TEST(DetectionBuffer, AfterAResetIsEightMillionBytesLarge) {
  const Bytes input = ProgramStream(4'100'000);
  RecordingHost host;
  host.Push(ByteSpan(input).first(200'000), 200'000);
  ASSERT_EQ(host.init_done_count, 1);
  host.core().Reset();
  host.pins.clear();
  host.Rewind();
  host.init_done_count = 0;
  // Half of 8,000,000 bytes is used after the 200th block of 20,000.
  EXPECT_EQ(BlocksUntilDetected(host, input, {}, 20'000), 201u);
}

TEST(DetectionBuffer, TakesNoMoreOfABlockThanFits) {
  RecordingHost host;
  const Bytes noise = RandomBytes(2'000'000);
  uint32_t size = static_cast<uint32_t>(noise.size());
  host.core().ProcessData(0, noise.data(), &size);
  EXPECT_EQ(size, 1'048'576u);
  EXPECT_EQ(host.StreamType(), E_STREAM_TYPE::kUnknown);
}

// A stream whose first parameter sets a bit error spoilt settles late; the others lose nothing meanwhile.
TEST(DetectionBuffer, KeepsATransportStreamWhileAStreamSettlesLate) {
  const Bytes audio = ReadFile(Clip("tone.mp2", "-map 1"));
  const Bytes video = ReadFile(Clip("late.h264", "-map 0 -c:v libx264"));
  const Bytes pmt = Pmt(1, 256, {{0x03, 256}, {0x1B, 300}});
  Multiplex mux;
  Bytes sent;
  uint64_t pts = 0;
  for (size_t frame = 0; frame < 400; ++frame) {
    const ByteSpan payload = ByteSpan(audio).subspan(frame % 40 * 1152, 1152);
    if (frame % 10 == 0) mux.AddSection(0, Pat({{1, 0x20}})).AddSection(0x20, pmt);
    pts += 2160;
    mux.AddPes(256, Pes(0xC0, payload, pts), pts * 300);
    Append(sent, payload);
    // Nothing that H.264 detection takes at first, and then the video.
    if (frame < 300) mux.AddPes(300, Pes(0xE0, Bytes(1'000, 0x11)));
    if (frame >= 300 && frame % 20 == 0) mux.AddPes(300, Pes(0xE0, video));
  }
  RecordingHost host;
  host.Push(mux.bytes(), 1'316);
  ASSERT_EQ(host.init_done_count, 1);
  ASSERT_EQ(host.pins.size(), 2u);
  EXPECT_TRUE(SameBytes(host.Pin("Audio").bytes, sent));
}

/// Each output's bytes by name, of the first run through the input, in blocks of `block_size` around where the full
/// detection buffer ends detection at the latest: behind its first 917,504 bytes. The blocks before are whole, which
/// spares time and leaves that point where it is.
std::map<std::string, Bytes> OutputsInBlocksOf(ByteSpan input, size_t block_size) {
  RecordingHost host;
  const size_t from = std::min<size_t>(input.size(), 12 * RecordingHost::kBlockSize);
  const size_t to = std::min<size_t>(input.size(), 1'100'000);
  host.Push(input.first(from));
  host.Push(input.subspan(from, to - from), block_size);
  host.Push(input.subspan(to));
  host.Finish();
  std::map<std::string, Bytes> outputs;
  for (const RecordingPin& pin : host.pins) outputs[pin.name] = pin.bytes;
  return outputs;
}

// Detection may end inside a packet that earlier blocks began: the bytes of it that they brought are kept, and the
// packet reaches its output as it does from whole blocks. These streams settle one stream late, so that it is the
// full detection buffer that ends detection, at a byte count that no packet boundary decides.
TEST(DetectionBuffer, ThePacketThatDetectionEndsInsideReachesItsOutputHoweverSmallTheBlocks) {
  // The audio comes 0.6 s after the video has begun, at 20 Mbit/s. The encoder's thread count is fixed, so that the
  // bytes do not depend on the machine's cores: on one thread its rate control refuses so much stuffing.
  const std::string late_audio = Ffmpeg("late-audio.ts",
                                        "-f lavfi -i testsrc2=s=176x144:r=25:d=1 -itsoffset 0.6 -f lavfi -i "
                                        "sine=r=48000:d=0.4 -map 0 -map 1 -c:v mpeg2video -threads 4 -b:v 20M "
                                        "-minrate 20M -maxrate 20M -bufsize 2M -c:a mp2 -f mpegts");
  const std::map<std::string, std::string> ffmpeg = {{"Video (PID 256 @ Prog# 1)", "v:0"},
                                                     {"Audio (PID 257 @ Prog# 1)", "a:0"}};
  const std::map<std::string, Bytes> ours = OutputsInBlocksOf(ReadFile(late_audio), RecordingHost::kBlockSize);
  ASSERT_EQ(ours.size(), ffmpeg.size());
  for (const auto& [name, stream] : ffmpeg) EXPECT_TRUE(SameBytes(ours.at(name), StreamBytes(late_audio, stream)));
  for (const std::string& path :
       {late_audio, CorpusPath("streams/h264-aac-long-pes.ts"), CorpusPath("streams/hevc-aac-scte35.ts")}) {
    if (path.empty()) continue;  // without the corpus
    const Bytes input = ReadFile(path);
    const std::map<std::string, Bytes> whole = OutputsInBlocksOf(input, RecordingHost::kBlockSize);
    for (const size_t block_size :
         {size_t{1}, size_t{7}, size_t{61}, size_t{100}, size_t{187}, size_t{188}, size_t{189}, size_t{1'316}}) {
      SCOPED_TRACE(path + " in blocks of " + std::to_string(block_size));
      const std::map<std::string, Bytes> outputs = OutputsInBlocksOf(input, block_size);
      ASSERT_EQ(outputs.size(), whole.size());
      for (const auto& [name, bytes] : whole) EXPECT_TRUE(SameBytes(outputs.at(name), bytes)) << name;
    }
  }
}

}  // namespace
}  // namespace test
