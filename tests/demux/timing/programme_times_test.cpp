// A programme's time line from its first unit on: audio and video apart as the source has them, late streams
// joining it, and a flush continuing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "demux/support/media.h"
#include "demux/support/recording_host.h"
#include "support/returning_programme.h"
#include "support/staggered_programme.h"
#include "support/tools.h"
#include "support/transport.h"

namespace test {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kSecond = SPL::kUnitsPerSecond;
constexpr int64_t kMillisecond = kSecond / 1000;
constexpr uint16_t kVideoPid = 0x100;
constexpr uint16_t kAudioPid = 0x101;

/// How ffprobe names the pin's stream.
uint16_t KeyOf(const RecordingPin& pin) {
  return static_cast<uint16_t>(pin.id.is_ts ? pin.id.pid : 0x100 | pin.id.stream_id);
}

/// Every time stamp that the pin sent is the stream's own less `base`, and the first is that of the stream's first
/// PES packet when `whole`.
void ExpectTimes(const RecordingPin& pin, uint16_t key, const ProgrammeStart& source, int64_t base, bool whole = true) {
  ASSERT_FALSE(pin.Times().empty());
  bool first = true;
  for (const RecordingPin::Unit& unit : pin.units) {
    if (unit.pts == SPL::kNoTime) continue;
    const int64_t own = unit.raw_pts * 1000 / 9;
    if (std::exchange(first, false) && whole) {
      ASSERT_NEAR(own, source.first_pts.at(key), kMillisecond) << "the pin's first unit";
    }
    ASSERT_NEAR(unit.pts, own - base, kMillisecond) << "at byte " << unit.position;
  }
}

RecordingPin* PinOfPid(RecordingHost& host, uint16_t pid) {
  for (RecordingPin& pin : host.pins) {
    if (pin.id.pid == pid) return &pin;
  }
  return nullptr;
}

void MapPid(RecordingHost& host, RecordingPin& pin, uint16_t pid, DMX::StreamCategory category, DMX::OutputType type,
            DMX::PidContent content = DMX::PidContent::kElementaryStream) {
  DMX::MappingHandle handle = 0;
  ASSERT_EQ(host.core().MapPID(&pin, pid, 1, content, category, type, &handle, 0), S_OK);
}

struct Start {
  double audio;  ///< In seconds after the video.
  /// Whether the stream that starts later gets its first PES packet. One that starts a second or more after the
  /// other is seen only once detection has ended, and its output begins where it settles.
  bool whole;
};

constexpr Start kStarts[] = {{0.04, true},  {0.5, true},  {2, false},  {6, false},
                             {-0.04, true}, {-0.5, true}, {-2, false}, {-6, false}};

TEST(ProgrammeTimes, BeginAtTheEarliestStreamOfTheProgramme) {
  for (const Start& start : kStarts) {
    SCOPED_TRACE(testing::Message() << "audio at " << start.audio << " s");
    const std::string path = StaggeredProgramme(start.audio);
    const ProgrammeStart source(path);
    RecordingHost host;
    host.Push(ReadFile(path), 1316);
    host.Finish();
    const int64_t base = source.Earliest();
    ASSERT_NE(PinOfPid(host, kVideoPid), nullptr);
    ExpectTimes(*PinOfPid(host, kVideoPid), kVideoPid, source, base, start.audio > 0 || start.whole);
    ASSERT_NE(PinOfPid(host, kAudioPid), nullptr);
    ExpectTimes(*PinOfPid(host, kAudioPid), kAudioPid, source, base, start.audio < 0 || start.whole);
  }
}

// Pins that the host has mapped get their units from the first packet on. The core looks ahead for the other
// streams' first time stamps before the first unit goes out; a stream that starts later joins at its own PTS.
TEST(ProgrammeTimes, BeginAtTheEarliestStreamAlsoOnPinsThatTheHostMapped) {
  for (const double audio_start : {0.04, 0.5, 2.0, 6.0, -0.04, -0.5, -2.0, -6.0}) {
    SCOPED_TRACE(testing::Message() << "audio at " << audio_start << " s");
    const std::string path = StaggeredProgramme(audio_start);
    const ProgrammeStart source(path);
    RecordingHost host;
    RecordingPin video, audio;
    host.core().ResetParser();
    MapPid(host, video, kVideoPid, DMX::StreamCategory::kVideo, DMX::OutputType::kMpegVideo);
    MapPid(host, audio, kAudioPid, DMX::StreamCategory::kAudio, DMX::OutputType::kMpegAudio);
    host.Push(ReadFile(path), 1316);
    host.Finish();
    const int64_t base = source.Earliest();
    ExpectTimes(video, kVideoPid, source, base);
    ExpectTimes(audio, kAudioPid, source, base);
  }
}

constexpr uint16_t kSubtitlePid = 0x300;
constexpr uint16_t kTeletextPid = 0x301;
constexpr uint16_t kPmtPid = 0x1000;  // ffmpeg's

uint16_t PidOf(ByteSpan packet) { return static_cast<uint16_t>((packet[1] << 8 | packet[2]) & 0x1FFF); }
bool StartsUnit(ByteSpan packet) { return (packet[1] & 0x40) != 0; }
ByteSpan PayloadOf(ByteSpan packet) { return packet.subspan(packet[3] & 0x20 ? 5 + packet[4] : 4); }
uint16_t Field(ByteSpan bytes, size_t at, int bits) {
  return static_cast<uint16_t>((bytes[at] << 8 | bytes[at + 1]) & ((1 << bits) - 1));
}

/// The packet of a PMT section with DVB subtitles and teletext listed behind the streams that it has
/// (ETSI EN 300 468, 6.2.41 and 6.2.43).
Bytes WithSubtitlesListed(ByteSpan packet) {
  const ByteSpan payload = PayloadOf(packet);
  const ByteSpan section = payload.subspan(1 + payload[0]);
  const size_t end = 3 + Field(section, 1, 12) - 4;
  const ByteSpan info = section.subspan(12, Field(section, 10, 12));
  std::vector<PmtElement> elements;
  for (size_t at = 12 + info.size(); at < end; at += 5 + Field(section, at + 3, 12)) {
    const ByteSpan descriptors = section.subspan(at + 5, Field(section, at + 3, 12));
    elements.push_back({section[at], Field(section, at + 1, 13), Bytes(descriptors.begin(), descriptors.end())});
  }
  elements.push_back({0x06, kSubtitlePid, Descriptor(0x59, Hex("656E67 10 0001 0001"))});
  elements.push_back({0x06, kTeletextPid, Descriptor(0x56, Hex("656E67 09 88"))});
  Bytes listed = Join({Hex("00"), Pmt(Field(section, 3, 16), Field(section, 8, 13), elements,
                                      static_cast<uint8_t>(section[5] >> 1 & 0x1F), info)});
  listed.resize(184, 0xFF);
  return Packet({.pid = kPmtPid, .continuity = static_cast<uint8_t>(packet[3] & 0x0F), .unit_start = true}, listed);
}

/// An ffmpeg-made clip with a teletext and a subtitle PES packet at the decode time of every video PES packet: the
/// first `ahead` pairs in front of the programme's first audio or video packet, each other pair just before the video
/// packet that starts its PES packet, or just behind it when `behind`. The pairs ahead come `late` ticks of 90 kHz
/// after their pictures, and every second pair `far` ticks after its picture, modulo 2^33.
Bytes WithSubtitles(ByteSpan clip, size_t ahead, bool behind, uint64_t late, uint64_t far = 0) {
  const Bytes teletext = Join({Hex("10 022C"), Bytes(44, 0xA7), Hex("022C"), Bytes(44, 0x15)});
  const Bytes subtitles = Hex("20 00  0F10 0001 0002 0A04  0F80 0001 0000  FF");  // a page, the end of its display set
  Multiplex added;
  std::vector<Bytes> pairs;
  for (size_t at = 0; at + 188 <= clip.size(); at += 188) {
    const ByteSpan packet = clip.subspan(at, 188);
    if (PidOf(packet) != kVideoPid || !StartsUnit(packet)) continue;
    const ByteSpan pes = PayloadOf(packet);
    const ByteSpan time = pes.subspan(pes[7] & 0x40 ? 14 : 9);  // the DTS, if there is one
    const auto byte = [&](size_t index) -> uint64_t { return time[index]; };
    uint64_t ticks = (byte(0) >> 1 & 7) << 30 | byte(1) << 22 | (byte(2) >> 1) << 15 | byte(3) << 7 | byte(4) >> 1;
    if (pairs.size() < ahead) ticks += late;
    if (pairs.size() % 2) ticks = (ticks + far) % (uint64_t{1} << 33);
    const size_t start = added.bytes().size();
    added.AddPes(kTeletextPid, Pes(0xBD, teletext, ticks)).AddPes(kSubtitlePid, Pes(0xBD, subtitles, ticks));
    pairs.emplace_back(added.bytes().begin() + static_cast<ptrdiff_t>(start), added.bytes().end());
  }
  Bytes stream;
  size_t pictures = 0;
  bool media = false;
  for (size_t at = 0; at + 188 <= clip.size(); at += 188) {
    const ByteSpan packet = clip.subspan(at, 188);
    const uint16_t pid = PidOf(packet);
    if (pid == kPmtPid && StartsUnit(packet)) {
      Append(stream, WithSubtitlesListed(packet));
      continue;
    }
    if (!std::exchange(media, media || pid == kVideoPid || pid == kAudioPid) && media) {
      for (size_t pair = 0; pair < std::min(ahead, pairs.size()); ++pair) Append(stream, pairs[pair]);
    }
    const bool picture = pid == kVideoPid && StartsUnit(packet);
    if (picture && !behind && pictures >= ahead) Append(stream, pairs[pictures]);
    Append(stream, packet);
    if (picture && behind && pictures >= ahead) Append(stream, pairs[pictures]);
    if (picture) ++pictures;
  }
  return stream;
}

/// The PTS of each of the PID's PES packets, as their headers carry it, in 100 ns; ffmpeg would take teletext's from
/// the PCR.
std::vector<int64_t> PesTimes(const std::string& path, uint16_t pid) {
  std::vector<int64_t> times;
  for (const Record& packet : Ffprobe(path,
                                      "-fix_teletext_pts 0 -fflags +noparse+nofillin -show_packets "
                                      "-select_streams i:" +
                                          std::to_string(pid))) {
    times.push_back(packet.Has("pts") ? packet.Number("pts") * 1000 / 9 : SPL::kNoTime);
  }
  return times;
}

// Teletext and subtitles whose PES packets come before the programme's first audio or video unit go out with the
// times that their PTS has on the programme's line, where ffprobe puts that line's origin; they have no DTS. One
// that has no place on the line, ahead of the programme's first unit or hours from its audio and video, goes out
// without times.
TEST(ProgrammeTimes, PlaceTeletextAndSubtitlesThatComeBeforeTheFirstAudioOrVideo) {
  constexpr int64_t kTick = 112;  // of 90 kHz, in 100 ns and rounded up
  const struct {
    const char* name;
    std::string clip;
  } kClips[] = {
      {"H.264 and MPEG audio", Clip("h264.ts", "-map 0 -map 1 -c:v libx264 -bf 2 -c:a mp2 -f mpegts")},
      {"MPEG-2 and MPEG audio", Clip("mpeg2.ts", "-map 0 -map 1 -c:v mpeg2video -bf 2 -c:a mp2 -f mpegts")},
      {"MPEG-2 alone", Clip("mpeg2-alone.ts", "-map 0 -c:v mpeg2video -bf 2 -f mpegts")},
  };
  const struct {
    const char* name;
    size_t ahead;
    bool behind;
    uint64_t late = 0;  ///< Beyond a jump: the units have no place on the line.
    uint64_t far = 0;   ///< Hours away, as a real capture's teletext has them: no place on the line either.
  } kPlaces[] = {{"before each picture", 0, false},
                 {"five ahead of all", 5, false},
                 {"behind each picture", 0, true},
                 {"one ahead of all, 10 s late", 1, false, 900'000},
                 {"every second one 2 h early", 0, false, 0, (uint64_t{1} << 33) - 2 * 3'600 * 90'000},
                 {"every second one 5 h late", 0, true, 0, 5 * 3'600 * 90'000}};
  for (const auto& [clip_name, clip] : kClips) {
    const ProgrammeStart source(clip);
    const int64_t origin = source.Earliest();
    for (const auto& [place, ahead, behind, late, far] : kPlaces) {
      const Bytes stream = WithSubtitles(ReadFile(clip), ahead, behind, late, far);
      const std::string path = Store("subtitled.ts", stream);
      const std::map<uint16_t, std::vector<int64_t>> probed = {{kTeletextPid, PesTimes(path, kTeletextPid)},
                                                               {kSubtitlePid, PesTimes(path, kSubtitlePid)}};
      for (const size_t block : {188, 1'316, 65'536}) {
        SCOPED_TRACE(testing::Message() << clip_name << ", " << place << ", blocks of " << block);
        RecordingHost host;
        host.Push(stream, block);
        host.Finish();
        for (const uint16_t pid : {kVideoPid, kAudioPid}) {
          if (source.pts.contains(pid)) ExpectTimes(*PinOfPid(host, pid), pid, source, origin);
        }
        for (const uint16_t pid : {kTeletextPid, kSubtitlePid}) {
          SCOPED_TRACE(pid);
          const RecordingPin* pin = PinOfPid(host, pid);
          ASSERT_NE(pin, nullptr);
          const std::vector<int64_t>& pts = probed.at(pid);
          ASSERT_EQ(pin->units.size(), pts.size());
          for (size_t unit = 0; unit < pts.size(); ++unit) {
            if ((late && unit < ahead) || (far && unit % 2)) {
              EXPECT_EQ(pin->units[unit].pts, SPL::kNoTime) << unit;
            } else {
              EXPECT_NEAR(pin->units[unit].pts, pts[unit] - origin, kTick) << unit;
            }
            EXPECT_EQ(pin->units[unit].dts, pin->units[unit].pts) << unit;
          }
        }
      }
    }
  }
}

// A flush while the core looks ahead drops what it has kept of the input, as it drops what the parser holds.
TEST(ProgrammeTimes, AFlushBeforeTheFirstUnitDropsTheBytesKeptToLookAheadIn) {
  const Bytes stream = ReadFile(StaggeredProgramme(0.04));
  RecordingHost host;
  RecordingPin video, audio;
  host.core().ResetParser();
  MapPid(host, video, kVideoPid, DMX::StreamCategory::kVideo, DMX::OutputType::kMpegVideo);
  MapPid(host, audio, kAudioPid, DMX::StreamCategory::kAudio, DMX::OutputType::kMpegAudio);
  const size_t kept = 20 * 188;
  host.Push(ByteSpan(stream).first(kept), 188);
  host.core().Flush();
  host.Push(ByteSpan(stream).subspan(stream.size() / 2 / 188 * 188), 1316);
  host.Finish();
  for (const RecordingPin* pin : {&video, &audio}) {
    ASSERT_FALSE(pin->units.empty());
    EXPECT_GE(pin->units.front().position, static_cast<int64_t>(kept));
  }
}

// Wherever the first units go out from: after detection, also simple detection, which feeds the outputs from the
// detection buffer once it has read their times, in a program stream, and when streaming starts again. In each the
// audio's first PTS lies a little before the video's, or the video's first picture is shown after later ones, while the
// video's data come first.
TEST(ProgrammeTimes, BeginAtTheEarliestTimeOnEveryStart) {
  struct Case {
    const char* name;
    double audio;
    const char* extension;
    bool b_pictures;
    bool simple_detection;
    bool restart;
  };
  const Case kCases[] = {
      {"B-pictures", -0.02, "ts", true, false, false},
      {"program stream", -0.04, "vob", false, false, false},
      {"program stream, B-pictures", -0.02, "vob", true, false, false},
      {"restart", -0.04, "ts", false, false, true},
      {"restart, B-pictures", -0.02, "ts", true, false, true},
      {"restart, program stream", -0.04, "vob", true, false, true},
      {"restart, simple detection", -0.04, "ts", false, true, true},
      {"restart, simple detection, B-pictures", 0.02, "ts", true, true, true},
      {"simple detection", -0.04, "ts", false, true, false},
      {"simple detection, audio 0.5 s later", 0.5, "ts", false, true, false},
      {"simple detection, B-pictures, audio later", 0.04, "ts", true, true, false},
      {"simple detection, B-pictures, audio 0.5 s before", -0.5, "ts", true, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = StaggeredProgramme(c.audio, c.extension, c.b_pictures);
    const ProgrammeStart source(path);
    const Bytes stream = ReadFile(path);
    QConfigExt settings;
    settings.m_bSimpleTSDetect = c.simple_detection;
    RecordingHost host(settings);
    if (c.restart) {
      host.Play(stream, 1316);
    } else {
      host.Push(stream, 1316);
      host.Finish();
    }
    ASSERT_EQ(host.pins.size(), 2u);
    for (const RecordingPin& pin : host.pins) {
      SCOPED_TRACE(pin.name);
      ExpectTimes(pin, KeyOf(pin), source, source.Earliest());
    }
  }
}

// A mapped stream that never comes, beside outputs that carry no times, would hold everything back for a whole MiB
// of input: at a live source's pace for as long as that takes to come. The core looks ahead for a second at most.
TEST(ProgrammeTimes, AreLookedAheadForASecondAtMost) {
  const Bytes stream = ReadFile(StaggeredProgramme(0.04));
  RecordingHost host;
  RecordingPin packets, missing;
  host.core().ResetParser();
  MapPid(host, packets, kVideoPid, DMX::StreamCategory::kOther, DMX::OutputType::kTransportStream,
         DMX::PidContent::kPackets);
  MapPid(host, missing, 0x1FF, DMX::StreamCategory::kVideo, DMX::OutputType::kMpegVideo);
  const size_t block = 1316;
  size_t offset = 0;
  for (const std::chrono::milliseconds step : {0ms, 999ms}) {
    host.now += step;
    host.Push(ByteSpan(stream).subspan(offset, 20 * block), block);
    offset += 20 * block;
    EXPECT_TRUE(packets.units.empty()) << "after " << offset << " bytes";
  }
  host.now += 1ms;
  host.Push(ByteSpan(stream).subspan(offset, block), block);
  ASSERT_FALSE(packets.units.empty());
  size_t first = 0;  // the video's first packet
  while ((stream[first + 1] << 8 | stream[first + 2]) % 0x2000 != kVideoPid) first += 188;
  EXPECT_EQ(packets.units.front().position, static_cast<int64_t>(first));
}

// A look-ahead that ends on its capacity, or on its second at a live source's pace, may end inside a packet that
// earlier blocks began: the bytes of it that they brought go ahead of the next block, and the outputs get what ffmpeg
// reads, however small the blocks. At 12 Mbit/s the video's first second takes more than the capacity, and the audio
// starts behind it, so that the look-ahead waits for it.
TEST(ProgrammeTimes, ALookAheadThatEndsInsideAPacketLosesNoneOfIt) {
  // The encoder's thread count is fixed: on one thread its rate control refuses so much stuffing.
  const std::string path =
      Ffmpeg("look-ahead.ts",
             "-f lavfi -i testsrc2=s=320x240:r=25:d=2 -itsoffset 1.5 -f lavfi -i sine=r=48000:d=0.5 "
             "-map 0 -map 1 -c:v mpeg2video -threads 4 -b:v 12M -minrate 12M -maxrate 12M -bufsize 2M -c:a "
             "mp2 -streamid 0:0x100 -streamid 1:0x101 -f mpegts");
  const Bytes stream = ReadFile(path);
  const std::map<uint16_t, Bytes> theirs = {{kVideoPid, StreamBytes(path, "v:0")},
                                            {kAudioPid, StreamBytes(path, "a:0")}};
  constexpr size_t kCapacity = 1 << 20;              // which ends 100 bytes into a packet
  constexpr size_t kSecondEnds = 1'000 * 188 + 100;  // behind the block after which the clock is moved a second on
  for (const bool by_clock : {false, true}) {
    const size_t small = by_clock ? kSecondEnds : kCapacity + 1'000;  // of the input that goes in small blocks
    for (const size_t block : {7, 61, 100}) {
      SCOPED_TRACE(testing::Message() << (by_clock ? "a second" : "the capacity") << ", blocks of " << block);
      RecordingHost host;
      RecordingPin video, audio;
      host.core().ResetParser();
      MapPid(host, video, kVideoPid, DMX::StreamCategory::kVideo, DMX::OutputType::kMpegVideo);
      MapPid(host, audio, kAudioPid, DMX::StreamCategory::kAudio, DMX::OutputType::kMpegAudio);
      host.Push(ByteSpan(stream).first(small), block);
      if (by_clock) host.now += 1s;
      host.Push(ByteSpan(stream).subspan(small), by_clock ? block : RecordingHost::kBlockSize);
      host.Finish();
      EXPECT_TRUE(SameBytes(video.bytes, theirs.at(kVideoPid)));
      EXPECT_TRUE(SameBytes(audio.bytes, theirs.at(kAudioPid)));
    }
  }
}

// A host that switches its audio pin from one PID to another while it runs, as for another language, or maps the
// same PID again, gets the pin's first unit after the change on the programme's line, marked as a discontinuity, as
// after the pin's first map. The host's pins carry no programme number in their names.
TEST(ProgrammeTimes, GoOnForAPinWhoseMapChangesWhileRunning) {
  constexpr uint16_t kSecondAudioPid = 0x102;
  const std::string path = TwoLanguagesClip();
  const ProgrammeStart source(path);
  const Bytes stream = ReadFile(path);
  const size_t switched = stream.size() / 2 / 188 * 188;
  for (const uint16_t next : {kSecondAudioPid, kAudioPid}) {
    SCOPED_TRACE(testing::Message() << "to PID " << next);
    RecordingHost host;
    RecordingPin video, audio;
    host.core().ResetParser();
    DMX::MappingHandle handle = 0;
    constexpr uint32_t kNoProgramme = StreamIdentifier::kUndefinedProgram;
    ASSERT_EQ(host.core().MapPID(&video, kVideoPid, kNoProgramme, DMX::PidContent::kElementaryStream,
                                 DMX::StreamCategory::kVideo, DMX::OutputType::kMpegVideo, &handle, 0),
              S_OK);
    ASSERT_EQ(host.core().MapPID(&audio, kAudioPid, kNoProgramme, DMX::PidContent::kElementaryStream,
                                 DMX::StreamCategory::kAudio, DMX::OutputType::kMpegAudio, &handle, 0),
              S_OK);
    host.Push(ByteSpan(stream).first(switched), 1316);
    const size_t before = audio.units.size();
    ASSERT_GT(before, 0u);
    ASSERT_EQ(host.core().UnmapPID(&audio, handle, kAudioPid), S_OK);
    ASSERT_EQ(host.core().MapPID(&audio, next, kNoProgramme, DMX::PidContent::kElementaryStream,
                                 DMX::StreamCategory::kAudio, DMX::OutputType::kMpegAudio, &handle, 0),
              S_OK);
    host.Push(ByteSpan(stream).subspan(switched), 1316);
    host.Finish();
    ExpectTimes(video, kVideoPid, source, source.Earliest());
    ASSERT_GT(audio.units.size(), before);
    const RecordingPin::Unit& first = audio.units[before];
    EXPECT_TRUE(first.discontinuity);
    for (size_t unit = before; unit < audio.units.size(); ++unit) {
      if (audio.units[unit].pts == SPL::kNoTime) continue;
      ASSERT_NEAR(audio.units[unit].pts, audio.units[unit].raw_pts * 1000 / 9 - source.Earliest(), kMillisecond)
          << "unit " << unit - before << " after the change";
    }
  }
}

// A host that changes channel while it runs maps its pins to another programme's PIDs, whose time stamps lie on
// that programme's clock, unrelated to the line that the pins followed: each pin goes on at the present time, marked,
// and each programme's audio and video keep the distance that ffprobe reads between them. So does a programme that the
// host comes back to after longer than a jump, whose own line lies that far behind. Started at 0, or where it was
// left, the programme's units would lie seconds in the past of a graph that has run that long.
TEST(ProgrammeTimes, GoOnAtThePresentTimeForPinsMappedToAnotherProgrammeWhileRunning) {
  constexpr uint16_t kOtherVideoPid = 0x102, kOtherAudioPid = 0x103;
  const std::string path = Ffmpeg("two_programmes.ts",
                                  "-f lavfi -i testsrc2=s=176x144:r=25:d=8 -f lavfi -i sine=r=48000:d=8 -f lavfi -i "
                                  "testsrc2=s=176x144:r=25:d=8 -f lavfi -i sine=r=48000:f=660:d=8 -map 0 -map 1 -map "
                                  "2 -map 3 -c:v mpeg2video -c:a mp2 -program st=0:st=1 -program st=2:st=3");
  const ProgrammeStart source(path);
  const Bytes stream = ReadFile(path);
  struct Change {
    double at;  ///< Share of the input before it.
    bool video;
    uint16_t pid;
  };
  const struct {
    const char* name;
    std::vector<Change> changes;
  } cases[] = {
      {"both pins at once", {{0.5, true, kOtherVideoPid}, {0.5, false, kOtherAudioPid}}},
      {"one pin after the other", {{0.5, true, kOtherVideoPid}, {0.6, false, kOtherAudioPid}}},
      {"and back after 4 s",
       {{0.25, true, kOtherVideoPid},
        {0.25, false, kOtherAudioPid},
        {0.75, true, kVideoPid},
        {0.75, false, kAudioPid}}},
  };
  for (const auto& [name, changes] : cases) {
    SCOPED_TRACE(name);
    RecordingHost host;
    host.core().ResetParser();
    RecordingPin video, audio;
    std::map<const RecordingPin*, std::pair<uint16_t, DMX::MappingHandle>> maps;
    const auto map = [&](RecordingPin& pin, uint16_t pid) {
      const bool is_video = &pin == &video;
      ASSERT_EQ(host.core().MapPID(&pin, pid, StreamIdentifier::kUndefinedProgram, DMX::PidContent::kElementaryStream,
                                   is_video ? DMX::StreamCategory::kVideo : DMX::StreamCategory::kAudio,
                                   is_video ? DMX::OutputType::kMpegVideo : DMX::OutputType::kMpegAudio,
                                   &maps[&pin].second, 0),
                S_OK);
      maps[&pin].first = pid;
    };
    map(video, kVideoPid);
    map(audio, kAudioPid);
    // Where each pin's stretches begin, and the latest time that either pin had reached by then, and their PIDs.
    std::map<const RecordingPin*, std::vector<std::pair<size_t, int64_t>>> stretches{{&video, {{0, SPL::kNoTime}}},
                                                                                     {&audio, {{0, SPL::kNoTime}}}};
    std::map<const RecordingPin*, std::vector<uint16_t>> pids{{&video, {kVideoPid}}, {&audio, {kAudioPid}}};
    size_t pushed = 0;
    for (const Change& change : changes) {
      const size_t end = static_cast<size_t>(static_cast<double>(stream.size()) * change.at) / 188 * 188;
      host.Push(ByteSpan(stream).subspan(pushed, end - pushed), 1316);
      pushed = end;
      RecordingPin& pin = change.video ? video : audio;
      const int64_t present = std::max(video.Times().back(), audio.Times().back());
      ASSERT_GT(present, kSecond);
      stretches[&pin].emplace_back(pin.units.size(), present);
      pids[&pin].push_back(change.pid);
      ASSERT_EQ(host.core().UnmapPID(&pin, maps[&pin].second, maps[&pin].first), S_OK);
      map(pin, change.pid);
    }
    host.Push(ByteSpan(stream).subspan(pushed), 1316);
    host.Finish();

    // Of each stretch, the same on both pins: the stretch's own time stamp less its time on the line.
    std::map<const RecordingPin*, std::vector<int64_t>> offsets;
    for (const RecordingPin* pin : {&video, &audio}) {
      const auto& begins = stretches[pin];
      for (size_t stretch = 0; stretch < begins.size(); ++stretch) {
        SCOPED_TRACE(testing::Message() << (pin == &video ? "video" : "audio") << ", stretch " << stretch);
        const auto [begin, present] = begins[stretch];
        const size_t end = stretch + 1 < begins.size() ? begins[stretch + 1].first : pin->units.size();
        ASSERT_LT(begin, end);
        if (stretch > 0) {
          EXPECT_TRUE(pin->units[begin].discontinuity);
        }
        int64_t offset = SPL::kNoTime;
        for (size_t unit = begin; unit < end; ++unit) {
          const RecordingPin::Unit& each = pin->units[unit];
          if (each.pts == SPL::kNoTime || each.raw_pts == SPL::kNoTime) continue;
          const int64_t own = each.raw_pts * 1000 / 9;
          const std::vector<int64_t>& theirs = source.pts.at(pids[pin][stretch]);
          ASSERT_NE(std::ranges::find(theirs, own), theirs.end()) << "unit " << unit - begin << " of the stretch";
          if (offset == SPL::kNoTime) {
            offset = own - each.pts;
            if (present != SPL::kNoTime) {
              EXPECT_NEAR(each.pts, present, kSecond / 2) << "the first unit of the stretch";
            }
          }
          ASSERT_NEAR(own - each.pts, offset, kMillisecond) << "unit " << unit - begin << " of the stretch";
        }
        offsets[pin].push_back(offset);
      }
    }
    EXPECT_EQ(offsets[&video].size(), offsets[&audio].size());
    for (size_t stretch = 0; stretch < std::min(offsets[&video].size(), offsets[&audio].size()); ++stretch) {
      EXPECT_NEAR(offsets[&video][stretch], offsets[&audio][stretch], kMillisecond) << "stretch " << stretch;
    }
  }
}

// A programme whose PAT and PMT come only after detection has found its video by its PES headers: the PMT takes it
// into the programme, where the audio that starts later joins it on one time line, as ffprobe reads their times.
TEST(ProgrammeTimes, TakeStreamsFoundBeforeTheirPmtIntoItsProgramme) {
  for (const auto& [tables, audio_start] : {std::pair{2.0, 2.5}, {1.0, 0.5}}) {
    const std::string path = StaggeredProgramme(audio_start);
    const ProgrammeStart source(path);
    const Bytes stream = WithoutPacketsAtFirst(ReadFile(path), tables);
    for (const size_t block : {1'316, 65'536}) {
      SCOPED_TRACE(testing::Message() << "tables from " << tables << " s, audio from " << audio_start
                                      << " s, blocks of " << block);
      RecordingHost host;
      host.Push(stream, block);
      host.Finish();
      ASSERT_EQ(host.pins.size(), 2u);
      for (const RecordingPin& pin : host.pins) {
        SCOPED_TRACE(pin.name);
        EXPECT_NE(pin.name.find("Prog# 1)"), std::string::npos);
        EXPECT_EQ(pin.id.program_number, 1u);
        ExpectTimes(pin, KeyOf(pin), source, source.Earliest());
      }
    }
  }
}

// A programme that leaves the PAT and comes back goes on with the time line that its clock and the other programme
// give: its first units after each return lie as far from the other programme's as before, and are marked.
TEST(ProgrammeTimes, GoOnForAProgrammeThatLeavesThePatAndComesBack) {
  const Bytes stream = ReturningProgramme({{5, 13}, {17, 25}}).stream;
  // Also for pins that the host made and mapped before any data: their maps stay through the absences.
  for (const bool mapped : {false, true}) {
    for (const size_t block : {1'316, 65'536}) {
      SCOPED_TRACE(testing::Message() << (mapped ? "mapped" : "made by the core") << ", blocks of " << block);
      RecordingHost host;
      std::deque<RecordingPin> own_pins;
      std::vector<std::pair<uint16_t, const RecordingPin*>> pins;
      if (mapped) {
        host.core().ResetParser();
        for (const uint16_t pid :
             {kVideoPid, ReturningProgramme::kSecondVideoPid, ReturningProgramme::kSecondAudioPid}) {
          const bool is_video = pid != ReturningProgramme::kSecondAudioPid;
          DMX::MappingHandle handle = 0;
          // As a host's pin, whose name gives no programme.
          ASSERT_EQ(
              host.core().MapPID(&own_pins.emplace_back(), pid, StreamIdentifier::kUndefinedProgram,
                                 DMX::PidContent::kElementaryStream,
                                 is_video ? DMX::StreamCategory::kVideo : DMX::StreamCategory::kAudio,
                                 is_video ? DMX::OutputType::kMpegVideo : DMX::OutputType::kMpegAudio, &handle, 0),
              S_OK);
          pins.emplace_back(pid, &own_pins.back());
        }
      }
      host.Push(stream, block);
      host.Finish();
      if (!mapped) {
        ASSERT_EQ(host.pins.size(), 4u);
        for (const RecordingPin& pin : host.pins) pins.emplace_back(static_cast<uint16_t>(pin.id.pid), &pin);
      }
      std::map<uint16_t, int64_t> offsets;  // of each PID's line from its own time stamps
      for (const auto& [pid, pin] : pins) {
        SCOPED_TRACE(pid);
        int returns = 0;
        int64_t previous = SPL::kNoTime;
        for (const RecordingPin::Unit& unit : pin->units) {
          if (unit.pts == SPL::kNoTime) continue;
          const int64_t own = unit.raw_pts * 1000 / 9;
          if (previous != SPL::kNoTime && own - previous > 3 * kSecond) {
            ++returns;
            EXPECT_TRUE(unit.discontinuity) << "return " << returns;
          }
          previous = own;
          const int64_t offset = offsets.try_emplace(pid, own - unit.pts).first->second;
          ASSERT_NEAR(own - unit.pts, offset, kMillisecond)
              << "after " << returns << " returns, at byte " << unit.position;
        }
        EXPECT_EQ(returns, pid >= ReturningProgramme::kSecondVideoPid ? 2 : 0);
        EXPECT_EQ(pin->resumed, returns) << "new segments";
      }
      // ffmpeg's programmes start together on one clock: their lines have one origin, which the absences leave.
      EXPECT_NEAR(offsets.at(ReturningProgramme::kSecondVideoPid) - offsets.at(kVideoPid), 0, 100 * kMillisecond);
    }
  }
}

// After a flush each pin's next unit is marked, whether or not its times are processed; the time line goes on.
TEST(ProgrammeTimes, GoOnAcrossAFlushAndStartAgainWithStreaming) {
  const std::string path = StaggeredProgramme(0.04);
  const ProgrammeStart source(path);
  const Bytes stream = ReadFile(path);
  const size_t half = stream.size() / 2 / 188 * 188;
  for (const bool processing : {true, false}) {
    SCOPED_TRACE(processing ? "times processed" : "times passed on");
    QConfigExt settings;
    settings.m_bPtsDtsProcessing = processing;
    RecordingHost host(settings);
    host.Push(ByteSpan(stream).first(half), 1316);
    std::map<std::string, size_t> before;
    for (const RecordingPin& pin : host.pins) before[pin.name] = pin.units.size();
    host.core().Flush();
    host.Push(ByteSpan(stream).subspan(half), 1316);
    host.Finish();
    ASSERT_EQ(host.pins.size(), 2u);
    for (const RecordingPin& pin : host.pins) {
      SCOPED_TRACE(pin.name);
      if (processing) ExpectTimes(pin, KeyOf(pin), source, source.Earliest());
      ASSERT_GT(pin.units.size(), before[pin.name]);
      EXPECT_TRUE(pin.units[before[pin.name]].discontinuity);
      EXPECT_EQ(std::ranges::count(pin.units, true, &RecordingPin::Unit::discontinuity), 1);
    }
  }
}

}  // namespace
}  // namespace test
