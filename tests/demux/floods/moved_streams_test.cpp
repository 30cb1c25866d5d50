// PMT versions that move streams over a long run: the outputs kept are bounded by the streams that the PMTs list now.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "demux/support/media.h"
#include "support/tools.h"
#include "support/transport.h"

namespace test {
namespace {

// A host that connects none of the pins: each that has lost its stream goes, so that those kept are the streams
// listed now, where each move would add one. A host that keeps them has one for each PID that the audio has had.
TEST(MovedStreams, KeepNoPinThatTheHostHasNotConnected) {
  constexpr uint16_t kLaps = 40;
  const Bytes input = WithAudioMovedEachLap(ReadFile(PlainClip("mpegts")), kLaps);
  for (const bool removes : {true, false}) {
    SCOPED_TRACE(removes ? "removing" : "keeping");
    RecordingHost host;
    host.removes_pins = removes;
    host.connect_pins = false;
    host.PushToEnd(input);
    ASSERT_GT(host.pins.size(), kLaps);
    EXPECT_LE(host.CountPinsKept(), removes ? 3u : host.pins.size()) << host.pins.size();
    if (removes) {
      EXPECT_GE(host.CountPinsKept(), 2u);
    }
  }
}

// A host that connects every pin: a stream that a PMT moves to another PID goes on in the pin that it had, renamed
// for its new PID, and each move begins a new segment. A lap whose audio has another
// sampling rate, which the connected decoder's media type does not describe, gets a pin of its own; the lap after it
// goes back to the first.
TEST(MovedStreams, GoOnInThePinsThatTheHostHasConnected) {
  constexpr uint16_t kLaps = 40;
  constexpr size_t kOtherRateLap = 30;
  const std::string path = PlainClip("mpegts");
  const std::string other_rate_path =
      Clip("plain-44k.ts", "-map 0 -map 1 -c:v mpeg2video -bf 2 -c:a mp2 -ar 44100 -f mpegts");
  const Bytes clip = ReadFile(path), other_rate_clip = ReadFile(other_rate_path);
  const Bytes audio = StreamBytes(path, "a:0"), video = StreamBytes(path, "v:0");
  const auto repeated = [](const Bytes& bytes, size_t times) {
    Bytes all;
    for (size_t lap = 0; lap < times; ++lap) Append(all, bytes);
    return all;
  };
  for (const bool video_moves : {false, true}) {
    SCOPED_TRACE(video_moves ? "audio and video move" : "audio moves");
    std::vector<ByteSpan> laps(kLaps, clip);
    laps[kOtherRateLap] = other_rate_clip;
    RecordingHost host;
    host.pins_taken_over = true;
    host.PushToEnd(WithStreamsMovedEachLap(laps, video_moves));
    // Where each move added one.
    ASSERT_EQ(host.pins.size(), 3u);
    std::vector<const RecordingPin*> audio_pins;
    const RecordingPin* video_pin = nullptr;
    for (const RecordingPin& pin : host.pins) {
      if (pin.name.starts_with("Audio")) {
        audio_pins.push_back(&pin);
      } else {
        video_pin = &pin;
      }
    }
    ASSERT_EQ(audio_pins.size(), 2u);
    ASSERT_NE(video_pin, nullptr);
    const RecordingPin& main_audio = *audio_pins[0];
    const RecordingPin& other_audio = *audio_pins[1];
    const uint16_t last_audio_pid = 0x200 + kLaps - 1;
    EXPECT_EQ(main_audio.id.pid, last_audio_pid);
    EXPECT_EQ(main_audio.name, "Audio (PID " + std::to_string(last_audio_pid) + " @ Prog# 1)");
    EXPECT_EQ(other_audio.id.pid, 0x200 + kOtherRateLap);
    EXPECT_EQ(video_pin->id.pid, video_moves ? 0x1200u + kLaps - 1 : 0x100u);

    // What ffmpeg reads in each lap, in the pin of its stream.
    EXPECT_TRUE(SameBytes(main_audio.bytes, repeated(audio, kLaps - 1)));
    EXPECT_TRUE(SameBytes(other_audio.bytes, StreamBytes(other_rate_path, "a:0")));
    EXPECT_TRUE(SameBytes(video_pin->bytes, repeated(video, kLaps)));

    const int moves = video_moves ? kLaps - 1 : 0;
    for (const auto& [pin, taken_over] : {std::pair{&main_audio, kLaps - 2}, {video_pin, moves}, {&other_audio, 0}}) {
      SCOPED_TRACE(pin->name);
      EXPECT_EQ(pin->takeovers, taken_over);
      EXPECT_EQ(pin->resumed, taken_over);
    }
  }
}

// Streams that move as a multiplexer moves them, each at a PES packet, ahead of the PMT that lists them there: each
// pin has all of its stream, on the programme's time line, which goes on through every move.
TEST(MovedStreams, GoOnAlongTheirProgrammesTimeLineInThePinsThatTheyHad) {
  constexpr int kSeconds = 20;
  constexpr size_t kLaps = 20;
  const std::string path = Ffmpeg("moving.ts",
                                  "-f lavfi -i testsrc2=s=176x144:r=25:d=20 -f lavfi -i "
                                  "sine=r=48000:d=20 -ac 2 -g 12 -map 0 -map 1 -c:v mpeg2video -bf 2 "
                                  "-c:a mp2 -f mpegts");
  const Bytes clip = ReadFile(path);
  const std::map<std::string, Bytes> theirs = {{"Audio", StreamBytes(path, "a:0")},
                                               {"Video", StreamBytes(path, "v:0")}};
  for (const bool video_moves : {false, true}) {
    SCOPED_TRACE(video_moves ? "audio and video move" : "audio moves");
    RecordingHost host;
    host.pins_taken_over = true;
    host.PushToEnd(WithStreamsMovedOnTheirWay(clip, clip.size() / 188 / kLaps, video_moves));
    ASSERT_EQ(host.pins.size(), 2u);
    for (const auto& [word, bytes] : theirs) {
      const RecordingPin& pin = host.Pin(word);
      SCOPED_TRACE(pin.name);
      EXPECT_TRUE(SameBytes(pin.bytes, bytes));
      const int moves = word == "Audio" || video_moves ? static_cast<int>(kLaps) - 1 : 0;
      EXPECT_EQ(pin.takeovers, moves);
      // Each move begins a new segment, with a marked sample.
      EXPECT_EQ(std::ranges::count(pin.units, true, &RecordingPin::Unit::discontinuity), moves);
      const std::vector<int64_t> times = pin.Times();
      ASSERT_FALSE(times.empty());
      // Pictures are sent in their decoding order.
      for (size_t unit = 1; unit < times.size(); ++unit) {
        ASSERT_GT(times[unit], times[unit - 1] - SPL::kUnitsPerSecond / 5) << unit;
        ASSERT_LT(times[unit], times[unit - 1] + SPL::kUnitsPerSecond / 5) << unit;
      }
      EXPECT_NEAR(static_cast<double>(times.back() - times.front()), kSeconds * SPL::kUnitsPerSecond,
                  SPL::kUnitsPerSecond / 10);
    }
  }
}

// A PMT version that moves the English audio of a programme and drops its German audio, of the same format: the
// English stream goes on in the English pin, whichever of the two pins its programme left last, and the German pin
// keeps what it had.
TEST(MovedStreams, TakeOverOnlyAPinOfTheirLanguage) {
  constexpr uint16_t kPmtPid = 0x1000;
  constexpr uint16_t kMovedPid = 0x201;
  constexpr size_t kFrameSize = 1'152;
  constexpr uint64_t kFrameTicks = 90'000 * 1'152 / 48'000;
  const Bytes frames = ReadFile(Ffmpeg("tone.mp2", "-f lavfi -i sine=r=48000:d=3 -ac 2 -c:a mp2 -b:a 384k -f mp2"));
  ASSERT_GE(frames.size(), 100 * kFrameSize);
  const auto language = [](const char* code) {
    return Bytes{0x0A, 4, static_cast<uint8_t>(code[0]), static_cast<uint8_t>(code[1]), static_cast<uint8_t>(code[2]),
                 0};
  };
  for (const auto& [english, german] : {std::pair<uint16_t, uint16_t>{0x101, 0x102}, {0x102, 0x101}}) {
    SCOPED_TRACE(testing::Message() << "English on PID " << english);
    Multiplex mux;
    uint64_t pts = 900'000;
    const auto add_frames = [&](size_t first, size_t count, std::initializer_list<uint16_t> pids) {
      for (size_t frame = first; frame < first + count; ++frame, pts += kFrameTicks) {
        for (const uint16_t pid : pids) {
          mux.AddPes(pid, Pes(0xC0, ByteSpan(frames).subspan(frame * kFrameSize, kFrameSize), pts), pts * 300);
        }
      }
    };
    mux.AddSection(0, Pat({{1, kPmtPid}}))
        .AddSection(kPmtPid, Pmt(1, english, {{0x03, english, language("eng")}, {0x03, german, language("deu")}}, 0));
    add_frames(0, 80, {english, german});
    mux.AddSection(kPmtPid, Pmt(1, kMovedPid, {{0x03, kMovedPid, language("eng")}}, 1));
    add_frames(80, 20, {kMovedPid});
    RecordingHost host;
    host.pins_taken_over = true;
    host.PushToEnd(mux.bytes());
    ASSERT_EQ(host.pins.size(), 2u);
    const std::string german_name = "Audio (PID " + std::to_string(german) + " @ Prog# 1) lang:deu";
    ASSERT_NO_THROW(host.Pin(german_name));
    const RecordingPin& moved = host.Pin("Audio (PID " + std::to_string(kMovedPid));
    EXPECT_EQ(moved.name, "Audio (PID " + std::to_string(kMovedPid) + " @ Prog# 1) lang:eng");
    EXPECT_TRUE(SameBytes(moved.bytes, ByteSpan(frames).first(100 * kFrameSize)));
    EXPECT_TRUE(SameBytes(host.Pin(german_name).bytes, ByteSpan(frames).first(80 * kFrameSize)));
  }
}

}  // namespace
}  // namespace test
