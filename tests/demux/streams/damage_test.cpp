// Captures with bit errors, as a feed near the edge of its reception has them: detection settles on the good packets,
// and the outputs go on behind the damage.
#include <algorithm>
#include <bit>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "demux/push/processors.h"
#include "demux/streams/earlier_packets.h"
#include "demux/support/media.h"
#include "demux/support/tables_ignored.h"
#include "spl/ves/stream_descriptor.h"
#include "support/damage.h"
#include "support/staggered_programme.h"
#include "support/transport.h"

namespace test {
namespace {

constexpr size_t kPacketSize = 188;
constexpr size_t kMaxPayload = kPacketSize - 4;
constexpr uint8_t kSyncByte = 0x47;
constexpr int64_t kSecond = 10'000'000;

/// The stream time at a position, in 100 ns: that of the last PCR before it, or, for a capture without one, as far
/// into its duration as the position is into its bytes.
class StreamClock {
 public:
  StreamClock(ByteSpan stream, int64_t duration) : size_(stream.size()), duration_(duration) {
    for (size_t offset = 0; offset + kPacketSize <= stream.size(); offset += kPacketSize) {
      const ByteSpan packet = stream.subspan(offset, kPacketSize);
      const bool has_pcr = packet[0] == 0x47 && (packet[3] & 0x20) && packet[4] >= 7 && (packet[5] & 0x10);
      if (!has_pcr) continue;
      const uint64_t base =
          uint64_t{packet[6]} << 25 | packet[7] << 17 | packet[8] << 9 | packet[9] << 1 | packet[10] >> 7;
      pcrs_.emplace(offset, static_cast<int64_t>(base * 1000 / 9));
    }
  }

  int64_t TimeAt(size_t position) const {
    if (pcrs_.empty()) return static_cast<int64_t>(position * static_cast<double>(duration_) / size_);
    const auto after = pcrs_.upper_bound(position);
    return after == pcrs_.begin() ? after->second : std::prev(after)->second;
  }

 private:
  size_t size_;
  int64_t duration_;
  std::map<size_t, int64_t> pcrs_;
};

/// What one pass over the input, as a live source gives it, leaves.
struct Outcome {
  size_t settled_at = 0;                    ///< Behind the block after which detection ended.
  std::map<uint16_t, size_t> bytes;         ///< Delivered, by PID.
  std::map<uint16_t, Bytes> data;           ///< The same bytes.
  std::map<uint16_t, size_t> output_at;     ///< Behind the block after which the PID's output came.
  std::map<uint16_t, std::string> formats;  ///< Of the outputs, as their media types would tell.
};

Outcome PushOnce(ByteSpan input, size_t block_size, RecordingHost& host) {
  Outcome outcome{input.size(), {}};
  for (size_t offset = 0; offset < input.size(); offset += block_size) {
    const size_t size = std::min(block_size, input.size() - offset);
    host.Push(input.subspan(offset, size), block_size);
    if (host.init_done_count > 0 && outcome.settled_at == input.size()) outcome.settled_at = offset + size;
    for (const RecordingPin& pin : host.pins) {
      if (pin.id.is_ts) outcome.output_at.try_emplace(static_cast<uint16_t>(pin.id.pid), offset + size);
    }
  }
  host.Finish();
  for (const RecordingPin& pin : host.pins) {
    if (!pin.id.is_ts) continue;
    const auto pid = static_cast<uint16_t>(pin.id.pid);
    outcome.bytes[pid] += pin.bytes.size();
    outcome.formats[pid] = pin.format;
    outcome.data[pid].insert(outcome.data[pid].end(), pin.bytes.begin(), pin.bytes.end());
  }
  return outcome;
}

Outcome PushOnce(ByteSpan input, size_t block_size) {
  RecordingHost host;
  return PushOnce(input, block_size, host);
}

const RecordingPin* PinOf(const RecordingHost& host, uint16_t pid) {
  const auto pin =
      std::ranges::find_if(host.pins, [&](const RecordingPin& p) { return p.id.is_ts && p.id.pid == pid; });
  return pin == host.pins.end() ? nullptr : &*pin;
}

/// One packet in 50, and one in 20, hit with each seed.
std::vector<Damage> EveryPeriod(const std::vector<uint32_t>& seeds) {
  std::vector<Damage> damages;
  for (const size_t period : {size_t{50}, size_t{20}}) {
    for (const uint32_t seed : seeds) damages.push_back({period, seed});
  }
  return damages;
}

/// Each of `media`, the audio and video PIDs that ffprobe finds, gets its output and nearly all of its bytes whatever
/// one packet in 50 or 20 suffers, and detection ends at most a second later than without damage.
void ExpectToWeatherDamage(const std::string& path, const std::vector<uint16_t>& media, int64_t duration,
                           const std::vector<Damage>& damages = EveryPeriod({1, 2, 3})) {
  const Bytes clean = ReadFile(path);
  const StreamClock clock(clean, duration);
  for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
    const Outcome expected = PushOnce(clean, block_size);
    // Those not found without damage either another test tells.
    if (std::ranges::none_of(media, [&](uint16_t pid) { return expected.bytes.contains(pid); })) continue;
    for (const Damage& damage : damages) {
      SCOPED_TRACE(testing::Message() << path << ", one packet in " << damage.period << " hit with seed " << damage.seed
                                      << ", blocks of " << block_size);
      const Outcome damaged = PushOnce(Damaged(clean, damage), block_size);
      for (const uint16_t pid : media) {
        if (!expected.bytes.contains(pid)) continue;
        if (!damaged.bytes.contains(pid)) {
          ADD_FAILURE() << "no output for PID " << pid;
          continue;
        }
        EXPECT_GE(damaged.bytes.at(pid), expected.bytes.at(pid) * 95 / 100) << "PID " << pid;
      }
      EXPECT_LE(clock.TimeAt(damaged.settled_at), clock.TimeAt(expected.settled_at) + kSecond)
          << "settled behind byte " << damaged.settled_at << " against " << expected.settled_at;
    }
  }
}

/// In 100 ns; 0 for a file without audio or video.
int64_t Duration(const std::string& path) {
  const Record format = Ffprobe(path, "-show_format").at(0);
  return format.Has("duration") ? static_cast<int64_t>(std::stod(format.Text("duration")) * kSecond) : 0;
}

std::vector<uint16_t> MediaPids(const std::string& path) {
  std::vector<uint16_t> pids;
  for (const Record& stream : Ffprobe(path, "-show_streams")) {
    const bool is_media = stream.Text("codec_type") == "video" || stream.Text("codec_type") == "audio";
    if (is_media && stream.Has("id")) pids.push_back(static_cast<uint16_t>(stream.Number("id")));
  }
  return pids;
}

// As a DVB service carries them: H.264 and five MPEG audio tracks of steady tones, whose frames repeat.
TEST(DamagedStreams, GiveTheirStreamsAsTheCleanOnesDo) {
  std::string arguments = "-f lavfi -i testsrc2=s=320x240:r=25:d=8";
  std::string maps = " -map 0";
  for (int track = 1; track <= 5; ++track) {
    arguments += " -f lavfi -i sine=f=" + std::to_string(200 + 100 * track) + ":r=48000:d=8";
    maps += " -map " + std::to_string(track);
  }
  const std::string path = Ffmpeg("service.ts", arguments + maps +
                                                    " -c:v libx264 -preset ultrafast -g 25 -b:v 2M -c:a mp2 -b:a 192k "
                                                    "-pat_period 0.1");
  ExpectToWeatherDamage(path, MediaPids(path), Duration(path), EveryPeriod({1, 2, 3, 4, 5, 6, 7, 8}));
}

// A short capture is seen whole by the probes, so that a hit in any of its headers weighs on its detection.
TEST(Corpus, DamagedCapturesGiveTheirStreamsAsTheCleanOnesDo) {
  SKIP_WITHOUT_CORPUS();
  // Hits that a short capture seen whole is most at risk from: one in a header of ait.ts or hevc-predicted-rps.ts,
  // one in the DTS_descriptor of the only PMT of dvb-dts.ts, which leaves its DTS to be found by its PES headers, and
  // one in the coding type of the picture behind the only sequence header of mpeg2-dts.ts. Seed 33 turns the
  // stream_id of a PES packet of ait.ts from private_stream_1 into none. Three hits spoil the packet_start_code_prefix
  // of a PID's first PES header, before the PID has shown its stream_id: that of the HEVC of hevc-predicted-rps.ts
  // (50, 34), of the only PES packet of latm.ts (20, 30), and of one of the E-AC-3 tracks of h264-eac3.ts, whose PES
  // packets are few and long (50, 388).
  const std::map<std::string, std::vector<Damage>> more = {
      {"ait.ts", {{50, 15}, {50, 16}, {20, 9}, {20, 33}}},
      {"hevc-predicted-rps.ts", {{50, 15}, {20, 15}, {20, 16}, {50, 34}}},
      {"dvb-dts.ts", {{20, 16}}},
      {"mpeg2-dts.ts", {{50, 39}, {50, 68}}},
      {"hevc-no-psi.ts", {{50, 61}, {20, 61}}},
      {"h264-eac3.ts", {{50, 388}}},
      {"latm.ts", {{20, 30}}},
  };
  for (const auto& entry : std::filesystem::directory_iterator(CorpusPath("streams"))) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".ts") || name == "carousel.ts") continue;  // the carousel has no PAT for ffprobe
    std::vector<Damage> damages = EveryPeriod({1, 2, 3});
    if (name == "hevc-no-psi.ts") {
      // Seed 1 sends the first of its eleven packets, which holds its only parameter sets, to a PID of its own:
      // ffprobe then finds no codec on either PID.
      damages = EveryPeriod({2, 3});
    }
    if (more.contains(name)) std::ranges::copy(more.at(name), std::back_inserter(damages));
    const std::string path = CorpusPath("streams/" + name);
    ExpectToWeatherDamage(path, MediaPids(path), Duration(path), damages);
  }
}

// Hits that spare a stream spare its output as well: it gets what ffmpeg copies of it from the damaged capture. In the
// first, the only SPS is hit, so that the video is never found and the detection buffer fills; in the next, the only
// PMT is hit; in the next four, the few audio frames of a short capture do not all adjoin any more; in the next, the
// sync byte of the last of the eleven packets of latm.ts, which make one run for either period, is spoilt. In the last
// two but four, the last of the eleven packets of hevc-no-psi.ts, which holds the second of its two PES headers, loses
// its PES start code or its sync byte: the PID is known only by the PES header of its first packet. In the last four,
// the stream_id of a PID's first PES header is spoilt: that of the MPEG-2 video, which holds the only sequence header,
// turns into none, that of the MPEG audio into none, that of E-AC-3 in private_stream_1 into none, and the
// extended_stream_id of the DTS into program_stream_directory's.
TEST(Corpus, DamageToOneStreamCostsNoOther) {
  SKIP_WITHOUT_CORPUS();
  const struct {
    const char* capture;
    Damage damage;
    std::vector<uint16_t> pids;
  } cases[] = {
      {"h264-eac3.ts", {50, 7}, {130, 131, 132}},
      {"h264-aac-long-pes.ts", {20, 16}, {0x64, 0x65}},
      {"mpeg2-dts.ts", {20, 13}, {0x1101}},
      {"mpeg2-dts.ts", {20, 14}, {0x1101}},
      {"dvb-dts.ts", {50, 24}, {0x101}},
      {"dvb-dts.ts", {20, 1}, {0x101}},
      {"latm.ts", {20, 24}, {0x100}},
      {"hevc-no-psi.ts", {50, 8}, {0x101}},
      {"hevc-no-psi.ts", {20, 24}, {0x101}},
      {"mpeg2-dts.ts", {50, 4995}, {0x1011}},
      {"mpeg2-dts.ts", {50, 106}, {0x1101}},
      {"h264-eac3.ts", {20, 120}, {0x83}},
      {"mpeg2-dts.ts", {20, 210}, {0x1100}},
  };
  for (const auto& c : cases) {
    const std::string damaged =
        Store("damaged.ts", Damaged(ReadFile(CorpusPath(std::string("streams/") + c.capture)), c.damage));
    for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
      SCOPED_TRACE(testing::Message() << c.capture << ", one packet in " << c.damage.period << " hit with seed "
                                      << c.damage.seed << ", blocks of " << block_size);
      const Outcome outcome = PushOnce(ReadFile(damaged), block_size);
      for (const uint16_t pid : c.pids) {
        const size_t theirs = StreamBytes(damaged, "i:" + std::to_string(pid)).size();
        ASSERT_GT(theirs, 0u) << "PID " << pid;
        ASSERT_TRUE(outcome.bytes.contains(pid)) << "no output for PID " << pid;
        EXPECT_GE(outcome.bytes.at(pid), theirs * 95 / 100) << "PID " << pid;
      }
    }
  }
}

/// Of each transport packet, the bytes that the PID's output got from it.
std::map<size_t, size_t> BytesByPacket(ByteSpan input, uint16_t pid, size_t block_size) {
  RecordingHost host;
  host.Push(input, block_size);
  host.Finish();
  std::map<size_t, size_t> bytes;
  if (const RecordingPin* pin = PinOf(host, pid)) {
    for (const RecordingPin::Unit& unit : pin->units)
      bytes[static_cast<size_t>(unit.position) / kPacketSize] += unit.size;
  }
  return bytes;
}

// The teletext of h264-teletext.ts comes in PES packets of a few transport packets each, so that one hit in 20 or 50
// often lands in a PES header's start code prefix or clears its packet's payload_unit_start_indicator. Such a header
// still begins its PES packet: no packet gives the output more bytes than it gives it in the clean capture.
TEST(Corpus, DamagedTeletextGetsNoBytesOfItsPesHeaders) {
  SKIP_WITHOUT_CORPUS();
  constexpr uint16_t kTeletextPid = 0x42C;
  const Bytes clean = ReadFile(CorpusPath("streams/h264-teletext.ts"));
  for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
    const std::map<size_t, size_t> expected = BytesByPacket(clean, kTeletextPid, block_size);
    ASSERT_FALSE(expected.empty());
    for (const Damage& damage : EveryPeriod({1, 2, 3, 4, 5, 6, 7, 8})) {
      SCOPED_TRACE(testing::Message() << "one packet in " << damage.period << " hit with seed " << damage.seed
                                      << ", blocks of " << block_size);
      for (const auto& [packet, bytes] : BytesByPacket(Damaged(clean, damage), kTeletextPid, block_size)) {
        EXPECT_LE(bytes, expected.contains(packet) ? expected.at(packet) : 0) << "packet " << packet;
      }
    }
  }
}

/// H.264 and AAC, whose payloads hold many a 0x47.
std::string StraySyncClip() {
  return Ffmpeg("stray-sync.ts",
                "-f lavfi -i testsrc2=s=320x240:r=25:d=4 -f lavfi -i sine=r=48000:d=4 -c:v libx264 -preset ultrafast "
                "-g 25 -c:a aac");
}

// A bit error in a sync byte costs its packet alone, also where the packet holds a 0x47 close enough behind its start
// that a stride from the packet before could end there. Every such packet of a capture, but one next to another, loses
// its sync byte, and each output gets what it gets where those packets are null packets instead.
TEST(DamagedStreams, ALostSyncByteCostsItsPacketAlone) {
  std::vector<std::string> captures = {StraySyncClip()};
  if (!CorpusPath("").empty()) captures.push_back(CorpusPath("streams/h264-eac3.ts"));
  constexpr size_t kReach = 204 - kPacketSize;  // of the widest stride
  for (const std::string& path : captures) {
    const Bytes clean = ReadFile(path);
    Bytes damaged = clean, nulled = clean;
    const Bytes null_packet = Packet({.pid = 0x1FFF}, Bytes(kMaxPayload, 0xFF));
    size_t broken = 0;
    for (size_t offset = kPacketSize; offset + kPacketSize <= clean.size(); offset += kPacketSize) {
      const auto stray = ByteSpan(clean).subspan(offset + 1, kReach);
      if (std::ranges::find(stray, kSyncByte) == stray.end() || damaged[offset - kPacketSize] != kSyncByte) continue;
      damaged[offset] = kSyncByte ^ 0x40;
      std::ranges::copy(null_packet, nulled.begin() + static_cast<ptrdiff_t>(offset));
      ++broken;
    }
    ASSERT_GT(broken, 0u) << path;
    for (const size_t block_size : {size_t{100}, size_t{188}, size_t{1'316}, size_t{65'536}}) {
      SCOPED_TRACE(testing::Message() << path << ", " << broken << " sync bytes lost, blocks of " << block_size);
      const Outcome expected = PushOnce(nulled, block_size);
      const Outcome outcome = PushOnce(damaged, block_size);
      ASSERT_EQ(outcome.data.size(), expected.data.size());
      for (const auto& [pid, bytes] : expected.data) {
        ASSERT_TRUE(outcome.data.contains(pid)) << "no output for PID " << pid;
        EXPECT_TRUE(SameBytes(outcome.data.at(pid), bytes)) << "PID " << pid;
      }
    }
  }
}

// A capture that loses sync every few packets, as where junk lies between them, is a transport stream however it comes
// in blocks, not the bare video that its payloads show, and its outputs get the same bytes for each size of block.
// Where every few packets of a clip whose payloads hold many a 0x47 have junk behind them, they get nearly all that
// the clean clip gives. The damaged capture of the corpus gives the two streams that its PMT lists. (ffmpeg is no
// measure here: it takes that capture for a program stream by its PES headers, and keeps the packets' headers and the
// junk in what it reads.)
TEST(DamagedStreams, JunkBetweenEveryFewPacketsLeavesATransportStream) {
  const Bytes clip = ReadFile(StraySyncClip());
  const Bytes junked = WithJunkBetweenRuns(clip, 1);
  const Outcome clean = PushOnce(clip, 65'536);
  const Outcome first = PushOnce(junked, 188);
  for (const size_t block_size : {size_t{188}, size_t{1'316}, size_t{65'536}, junked.size()}) {
    SCOPED_TRACE(testing::Message() << "blocks of " << block_size);
    const Outcome outcome = PushOnce(junked, block_size);
    ASSERT_EQ(outcome.data.size(), clean.data.size());
    for (const auto& [pid, bytes] : clean.data) {
      ASSERT_TRUE(outcome.data.contains(pid)) << "no output for PID " << pid;
      EXPECT_GE(outcome.data.at(pid).size() * 100, bytes.size() * 99) << "PID " << pid;
      EXPECT_TRUE(SameBytes(outcome.data.at(pid), first.data.at(pid))) << "PID " << pid;
    }
  }

  if (CorpusPath("").empty()) return;
  const std::string path = CorpusPath("damaged/leading-junk.ts");
  const Bytes capture = ReadFile(path);
  const Outcome small = PushOnce(capture, 188);
  const std::vector<uint16_t> pids = {0x100, 0x101};  // MPEG-2 video and MPEG audio
  for (const size_t block_size : {size_t{188}, size_t{1'316}, size_t{65'536}}) {
    SCOPED_TRACE(testing::Message() << path << ", blocks of " << block_size);
    const Outcome outcome = PushOnce(capture, block_size);
    ASSERT_EQ(outcome.data.size(), pids.size());
    for (const uint16_t pid : pids) {
      ASSERT_TRUE(outcome.data.contains(pid)) << "no output for PID " << pid;
      EXPECT_TRUE(SameBytes(outcome.data.at(pid), small.data.at(pid))) << "PID " << pid;
    }
  }
}

/// The bytes of each output, where the input is pushed in blocks of `block_size`, the first block behind `split`
/// starting anew.
std::map<uint16_t, Bytes> OutputsOf(ByteSpan input, size_t block_size, size_t split) {
  RecordingHost host;
  host.Push(input.first(split), block_size);
  host.Push(input.subspan(split), block_size);
  host.Finish();
  std::map<uint16_t, Bytes> outputs;
  for (const RecordingPin& pin : host.pins) {
    if (pin.id.is_ts) Append(outputs[static_cast<uint16_t>(pin.id.pid)], pin.bytes);
  }
  return outputs;
}

// Bytes lost from within a packet, as a capture card or the reassembly of a datagram drops them, cost that packet
// alone: it lends the PID in its header none of the next packet's bytes, and the next packet is kept. Each output gets
// what it gets where the packet cut short is a null packet instead. A push may end where the bytes were lost. (One
// that ends where the packet's stride does gives the packet out before anything shows that it was cut.)
TEST(DamagedStreams, APacketCutShortCostsItselfAlone) {
  constexpr size_t kClipPackets = 640;  // enough to settle and go on
  Bytes clip = ReadFile(StraySyncClip());
  clip.resize(kClipPackets * kPacketSize);
  const struct {
    const char* capture;  // in the corpus; null for the clip
    size_t packet;
    std::vector<size_t> kept;
    std::vector<size_t> block_sizes;
  } cases[] = {
      {nullptr, 400, {1, 4, 5, 76, 187}, {188, 1'316, 65'536}},
      {nullptr, kClipPackets - 1, {1, 187}, {65'536}},
      {"streams/h264-eac3.ts", 3226, {76}, {65'536}},
      {"streams/mpeg2-mp2.ts", 7136, {130}, {65'536}},
  };
  const Bytes null_packet = Packet({.pid = 0x1FFF}, Bytes(kMaxPayload, 0xFF));
  for (const auto& c : cases) {
    if (c.capture && CorpusPath("").empty()) continue;
    const Bytes clean = c.capture ? ReadFile(CorpusPath(c.capture)) : clip;
    const size_t start = c.packet * kPacketSize;
    Bytes nulled = clean;
    std::ranges::copy(null_packet, nulled.begin() + static_cast<ptrdiff_t>(start));
    for (const size_t block_size : c.block_sizes) {
      const std::map<uint16_t, Bytes> expected = OutputsOf(nulled, block_size, 0);
      for (const size_t kept : c.kept) {
        for (const bool head_lost : {false, true}) {
          const size_t lost_from = head_lost ? start : start + kept;
          Bytes cut = clean;
          cut.erase(cut.begin() + static_cast<ptrdiff_t>(lost_from),
                    cut.begin() + static_cast<ptrdiff_t>(lost_from + kPacketSize - kept));
          for (const size_t split : {size_t{0}, lost_from}) {
            if (split == 0 && !head_lost && (start + kPacketSize) % block_size == 0) continue;
            SCOPED_TRACE(testing::Message()
                         << (c.capture ? c.capture : "the clip") << ", packet " << c.packet << " keeps " << kept
                         << " bytes of its " << (head_lost ? "tail" : "head") << ", blocks of " << block_size
                         << (split != 0 ? ", one ending at the cut" : ""));
            const std::map<uint16_t, Bytes> outputs = OutputsOf(cut, block_size, split);
            ASSERT_EQ(outputs.size(), expected.size());
            for (const auto& [pid, bytes] : expected) {
              ASSERT_TRUE(outputs.contains(pid)) << "no output for PID " << pid;
              EXPECT_TRUE(SameBytes(outputs.at(pid), bytes)) << "PID " << pid;
            }
          }
        }
      }
    }
  }
}

// A PID that loses packets has a gap in every few MPEG audio frames, where the last frame's length no longer points
// at the next: detection takes the frames between the gaps, as soon as it would take them without the gaps, and the
// output gets what ffmpeg reads in the damaged capture.
TEST(DamagedStreams, MpegAudioThatLosesPacketsGetsItsOutputAsSoonAsWithoutTheLosses) {
  constexpr uint16_t kAudioPid = 257;
  const struct {
    const char* audio;
    size_t period;
  } cases[] = {
      {"-c:a mp2 -b:a 384k", 20}, {"-c:a mp2 -b:a 384k", 30},        {"-c:a mp2 -b:a 192k", 10},
      {"-c:a mp2 -b:a 192k", 20}, {"-c:a libmp3lame -b:a 320k", 10},
  };
  for (const auto& c : cases) {
    const std::string path = Ffmpeg("lossy.ts", std::string("-f lavfi -i testsrc2=s=320x240:r=25:d=8 -f lavfi -i "
                                                            "sine=r=48000:d=8 -c:v libx264 -preset ultrafast -g 25 ") +
                                                    c.audio);
    const Bytes clean = ReadFile(path);
    const Bytes damaged = WithoutContinuations(clean, kAudioPid, c.period);
    const std::string damaged_path = Store("lossy.ts", damaged);
    const size_t theirs = StreamBytes(damaged_path, "a:0").size();
    ASSERT_LT(theirs, StreamBytes(path, "a:0").size());
    const StreamClock clean_clock(clean, Duration(path));
    const StreamClock damaged_clock(damaged, Duration(damaged_path));
    for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
      SCOPED_TRACE(testing::Message() << c.audio << ", one continuation in " << c.period << " lost, blocks of "
                                      << block_size);
      const Outcome expected = PushOnce(clean, block_size);
      const Outcome outcome = PushOnce(damaged, block_size);
      EXPECT_GE(outcome.bytes.contains(kAudioPid) ? outcome.bytes.at(kAudioPid) : 0, theirs * 95 / 100);
      EXPECT_LE(damaged_clock.TimeAt(outcome.settled_at), clean_clock.TimeAt(expected.settled_at) + kSecond)
          << "settled behind byte " << outcome.settled_at << " against " << expected.settled_at;
    }
  }
}

// DTS's probe wants seven frames of one format, more than lie between two gaps of a PID that loses one continuation
// in a few dozen: it takes them across the gaps, and the output gets what ffmpeg reads in the damaged capture, for a
// stream there from the start and for one that begins six seconds in, after the start-up.
TEST(DamagedStreams, DtsThatLosesPacketsGetsItsOutputBehindEachGap) {
  constexpr uint16_t kAudioPid = 257;
  for (const char* offset : {"0", "6"}) {
    const std::string path =
        Ffmpeg("lossy.ts", std::string("-f lavfi -i testsrc2=s=176x144:r=25:d=10 -itsoffset ") + offset +
                               " -f lavfi -i sine=r=48000:d=4 -map 0 -map 1 -c:v libx264 -preset ultrafast -g 25 "
                               "-c:a dca -strict -2 -f mpegts");
    const Bytes clean = ReadFile(path);
    for (const size_t period : {10, 20, 40}) {
      const Bytes damaged = WithoutContinuations(clean, kAudioPid, period);
      const Bytes theirs = StreamBytes(Store("lossy.ts", damaged), "a:0");
      for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
        SCOPED_TRACE(testing::Message() << "audio from " << offset << " s, one continuation in " << period
                                        << " lost, blocks of " << block_size);
        EXPECT_TRUE(SameBytes(PushOnce(damaged, block_size).data[kAudioPid], theirs));
      }
    }
  }
}

/// The offset of the first packet of `pid`.
size_t FirstPacketOf(ByteSpan stream, uint16_t pid) {
  size_t offset = 0;
  while (offset + kPacketSize <= stream.size() && ((stream[offset + 1] & 0x1F) << 8 | stream[offset + 2]) != pid) {
    offset += kPacketSize;
  }
  return offset;
}

/// Flips a bit of the CRC_32 of the section that each of the first `count` unit starts of `pid` begins, as a bit
/// error spoils a table. The packets carry no adaptation field, as those of tables seldom do.
void SpoilCrcs(Bytes& stream, uint16_t pid, size_t count = SIZE_MAX) {
  for (size_t offset = 0; count > 0 && offset + kPacketSize <= stream.size(); offset += kPacketSize) {
    uint8_t* const packet = &stream[offset];
    if (((packet[1] & 0x1F) << 8 | packet[2]) != pid || !(packet[1] & 0x40)) continue;
    const size_t section = 5 + packet[4];
    const size_t section_length = (packet[section + 1] & 0x0F) << 8 | packet[section + 2];
    ASSERT_EQ(packet[3] & 0x30, 0x10);
    ASSERT_LE(section + 3 + section_length, kPacketSize);
    packet[section + 3 + section_length - 1] ^= 0x01;
    --count;
  }
}

// A multiplex sends its PAT and PMT many times a second, and its parameter sets once a GOP. When the first PAT or PMT
// is lost, or its CRC spoilt, the packets that came before the next one are in the detection buffer still: the probes
// read them, so that detection ends a table interval later, not a GOP, and the outputs get what they get without the
// loss.
TEST(DamagedStreams, LoseATableIntervalWhenTheFirstTablesAreMissing) {
  constexpr uint16_t kPat = 0, kPmt = 0x1000;  // ffmpeg's
  const std::string path = Ffmpeg("two-second-gop.ts",
                                  "-f lavfi -i testsrc2=s=320x240:r=25:d=10 -f lavfi -i sine=f=300:r=48000:d=10 "
                                  "-f lavfi -i sine=f=500:r=48000:d=10 -map 0 -map 1 -map 2 -c:v libx264 -preset "
                                  "ultrafast -g 50 -c:a mp2 -b:a 192k -pat_period 0.1");
  const Bytes clean = ReadFile(path);
  const auto lose = [](uint16_t pid) {
    return [pid](Bytes& stream) {
      stream.erase(stream.begin() + static_cast<ptrdiff_t>(FirstPacketOf(stream, pid)),
                   stream.begin() + static_cast<ptrdiff_t>(FirstPacketOf(stream, pid) + kPacketSize));
    };
  };
  const auto spoil_crc = [](uint16_t pid) { return [pid](Bytes& stream) { SpoilCrcs(stream, pid, 1); }; };
  const struct {
    const char* damage;
    std::function<void(Bytes&)> apply;
  } cases[] = {
      {"first PMT lost", lose(kPmt)},
      {"first PMT with a bad CRC", spoil_crc(kPmt)},
      {"first PAT with a bad CRC", spoil_crc(kPat)},
      {"first PAT and PMT lost", [&](Bytes& stream) { lose(kPat)(stream), lose(kPmt)(stream); }},
  };
  std::map<uint16_t, Bytes> theirs;
  for (const uint16_t pid : {256, 257, 258}) theirs[pid] = StreamBytes(path, "i:" + std::to_string(pid));
  for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
    const Outcome expected = PushOnce(clean, block_size);
    ASSERT_EQ(expected.data, theirs) << "blocks of " << block_size;
    const int64_t clean_settle = StreamClock(clean, 0).TimeAt(expected.settled_at);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.damage << ", blocks of " << block_size);
      Bytes damaged = clean;
      c.apply(damaged);
      const Outcome outcome = PushOnce(damaged, block_size);
      EXPECT_EQ(outcome.data, theirs);
      EXPECT_LE(StreamClock(damaged, 0).TimeAt(outcome.settled_at), clean_settle + kSecond)
          << "settled behind byte " << outcome.settled_at << " against " << expected.settled_at;
    }
  }
}

// Where a bit error spoilt the first PMTs, or all of them, or the PATs, start-up waits seconds of PCR time for their
// repeats, or for the streams that their PES headers show once that wait is over, and a multiplex of a few Mbit/s
// brings more than the first detection buffer holds meanwhile: the outputs still get what ffmpeg reads in the
// damaged stream, also where it ends during the wait.
TEST(DamagedStreams, KeepTheirStartWhileTheTablesThatABitErrorSpoiltAreAwaited) {
  constexpr uint16_t kPat = 0, kPmt = 0x1000;  // ffmpeg's
  const std::string eight_seconds =
      "-f lavfi -i testsrc2=s=640x360:r=25:d=8 -c:v libx265 -x265-params log-level=error:keyint=50 -pat_period 1 "
      "-b:v ";
  const Bytes fast = ReadFile(Ffmpeg("hevc-6M.ts", eight_seconds + "6M"));
  const Bytes slow = ReadFile(Ffmpeg("hevc-2500k.ts", eight_seconds + "2500k"));
  const auto spoilt = [](ByteSpan stream, uint16_t pid, size_t count) {
    Bytes copy(stream.begin(), stream.end());
    SpoilCrcs(copy, pid, count);
    return copy;
  };
  struct Case {
    std::string damage;
    Bytes input;
  };
  std::vector<Case> cases = {
      {"the first three PMTs at 6.7 Mbit/s", spoilt(fast, kPmt, 3)},
      {"every PMT at 2.6 Mbit/s", spoilt(slow, kPmt, SIZE_MAX)},
      {"every PMT at 6.7 Mbit/s, up to an end during the wait",
       spoilt(ByteSpan(fast).first(1'000'000), kPmt, SIZE_MAX)},
  };
  if (!CorpusPath("").empty()) {
    const Bytes capture = ReadFile(CorpusPath("streams/hevc-aac-scte35.ts"));
    constexpr uint16_t kCapturePmt = 0x78;
    cases.push_back({"every PAT of a capture", spoilt(capture, kPat, SIZE_MAX)});
    cases.push_back({"every PMT of a capture", spoilt(capture, kCapturePmt, SIZE_MAX)});
    cases.push_back({"every PAT of a capture's first 7,000 packets",
                     spoilt(ByteSpan(capture).first(7'000 * kPacketSize), kPat, SIZE_MAX)});
  }
  for (const auto& [damage, input] : cases) {
    SCOPED_TRACE(damage);
    const Bytes theirs = StreamBytes(Store("spoilt.ts", input), "v:0");
    RecordingHost host;
    host.Push(input);
    host.Finish();
    ASSERT_EQ(host.init_done_count, 1);
    EXPECT_TRUE(SameBytes(host.Pin("HEVC").bytes, theirs));
  }
}

/// The stream with a bit of the CRC_32 flipped in every PMT section on `pmt_pid` but the first behind the first PAT,
/// or in each of them.
Bytes WithPmtsSpoilt(ByteSpan clean, uint16_t pmt_pid, bool first_kept) {
  Bytes spoilt(clean.begin(), clean.end());
  SpoilCrcs(spoilt, pmt_pid);
  if (first_kept) {
    const size_t kept =
        FirstPacketOf(ByteSpan(clean).subspan(FirstPacketOf(clean, 0)), pmt_pid) + FirstPacketOf(clean, 0);
    std::copy_n(clean.begin() + static_cast<ptrdiff_t>(kept), kPacketSize,
                spoilt.begin() + static_cast<ptrdiff_t>(kept));
  }
  return spoilt;
}

// Where a bit error has spoilt every copy of a PMT, the streams are known by their PES packets once its wait is over:
// teletext and DVB subtitles by the data_identifier that begins their payload (ETSI EN 300 472, EN 300 743), as audio
// and video by their PES headers. They get what one sound copy of the PMT gives them.
TEST(DamagedStreams, TeletextAndSubtitlesWhoseEveryPmtIsSpoiltGetTheirOutputs) {
  constexpr uint16_t kPmt = 0x20, kAudio = 256, kTeletext = 300, kSubtitles = 301;
  const Bytes teletext = Join({Hex("10 032C"), Bytes(44, 0xA7), Hex("022C"), Bytes(44, 0x15)});
  const Bytes subtitles = Hex("20 00  0F10 0001 0002 0A04  0F80 0001 0000  FF");  // a page, the end of its display set
  const std::vector<PmtElement> elements = {{0x03, kAudio},
                                            {0x06, kTeletext, Descriptor(0x56, Hex("656E67 09 88"))},
                                            {0x06, kSubtitles, Descriptor(0x59, Hex("656E67 10 0001 0001"))}};
  Multiplex mux;
  uint64_t pts = 0;
  size_t frames = 0;
  ForEachChunk(ReadFile(Ffmpeg("tone-5s.mp2", "-f lavfi -i sine=r=48000:d=5 -c:a mp2")), 1152, [&](ByteSpan frame) {
    if (frames++ % 4 == 0) {
      mux.AddSection(0, Pat({{1, kPmt}})).AddSection(kPmt, Pmt(1, kAudio, elements));
      mux.AddPes(kTeletext, Pes(0xBD, teletext, pts)).AddPes(kSubtitles, Pes(0xBD, subtitles, pts));
    }
    mux.AddPes(kAudio, Pes(0xC0, frame, pts), pts * 300);
    pts += 2160;
  });
  struct Case {
    std::string name;
    Bytes clean;
    uint16_t pmt_pid;
    std::set<uint16_t> pids;
  };
  std::vector<Case> cases = {{"hand-packed", mux.bytes(), kPmt, {kAudio, kTeletext, kSubtitles}}};
  if (!CorpusPath("").empty()) {
    cases.push_back({"a capture whose teletext PID alone carries data",
                     ReadFile(CorpusPath("streams/h264-teletext.ts")),
                     0xA0,
                     {0x42C}});
  }
  for (const auto& [name, clean, pmt_pid, pids] : cases) {
    for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
      SCOPED_TRACE(testing::Message() << name << ", blocks of " << block_size);
      const Outcome repaired = PushOnce(WithPmtsSpoilt(clean, pmt_pid, true), block_size);
      const Outcome spoilt = PushOnce(WithPmtsSpoilt(clean, pmt_pid, false), block_size);
      for (const uint16_t pid : pids) {
        ASSERT_TRUE(repaired.data.contains(pid)) << "PID " << pid;
        EXPECT_TRUE(spoilt.data.contains(pid)) << "PID " << pid;
      }
      EXPECT_EQ(spoilt.formats, repaired.formats);
      for (const auto& [pid, bytes] : repaired.data) {
        if (spoilt.data.contains(pid)) {
          EXPECT_TRUE(SameBytes(spoilt.data.at(pid), bytes)) << "PID " << pid;
        }
      }
    }
  }
}

// A capture may begin between a PAT and its PMT, whose later copies a bit error may spoil: the PMT that came first
// still gives the programme its streams, however the input is cut, also where it spans packets.
TEST(DamagedStreams, APmtBeforeTheFirstPatCountsWhereverTheInputIsCut) {
  constexpr uint16_t kPmt = 0x20, kAudio = 256, kTeletext = 300;
  const Bytes teletext = Join({Hex("10 032C"), Bytes(44, 0xA7), Hex("022C"), Bytes(44, 0x15)});
  const Bytes tone = ReadFile(Ffmpeg("tone-5s.mp2", "-f lavfi -i sine=r=48000:d=5 -c:a mp2"));
  for (const size_t padding : {size_t{0}, size_t{200}}) {
    const std::vector<PmtElement> elements = {
        {0x03, kAudio, Descriptor(0x0A, Hex("656E67 00"))},
        {0x06, kTeletext, Join({Descriptor(0x56, Hex("656E67 09 88")), Descriptor(0x80, Bytes(padding, 0x5A))})}};
    const Bytes pmt = Pmt(1, kAudio, elements);
    Multiplex mux;
    mux.AddSection(kPmt, pmt);
    uint64_t pts = 0;
    size_t frames = 0;
    ForEachChunk(tone, 1152, [&](ByteSpan frame) {
      if (frames++ % 4 == 0) {
        Bytes spoilt = pmt;
        spoilt.back() ^= 1;
        mux.AddSection(0, Pat({{1, kPmt}})).AddSection(kPmt, spoilt);
        mux.AddPes(kTeletext, Pes(0xBD, teletext, pts));
      }
      mux.AddPes(kAudio, Pes(0xC0, frame, pts), pts * 300);
      pts += 2160;
    });
    std::optional<Outcome> first;
    for (const size_t block_size : {size_t{188}, size_t{1'316}, size_t{65'536}}) {
      SCOPED_TRACE(testing::Message() << "a PMT of " << pmt.size() << " bytes, blocks of " << block_size);
      RecordingHost host;
      const Outcome outcome = PushOnce(mux.bytes(), block_size, host);
      EXPECT_EQ(host.PinNames(),
                (std::vector<std::string>{"Audio (PID 256 @ Prog# 1) lang:eng", "~Teletext (PID 300 @ Prog# 1)"}));
      if (!first) first = outcome;
      EXPECT_EQ(outcome.data, first->data);
    }
  }
}

/// `count` programmes, programme k + 1 with the video of `source` on PID 0x100 + k and its PMT on 0x1000 + k. The PAT
/// and the PMTs come every twentieth of the video's packets, from the first on or, `first_pmts_lost`, from the second.
Bytes VideoProgrammes(ByteSpan source, uint16_t count, bool first_pmts_lost) {
  std::vector<ByteSpan> video;
  for (size_t offset = 0; offset + kPacketSize <= source.size(); offset += kPacketSize) {
    const ByteSpan packet = source.subspan(offset, kPacketSize);
    if (((packet[1] & 0x1F) << 8 | packet[2]) == 0x100) video.push_back(packet);
  }
  std::map<uint16_t, uint16_t> programmes;
  for (uint16_t k = 0; k < count; ++k) programmes[k + 1] = 0x1000 + k;
  Multiplex tables;
  Bytes stream;
  for (size_t i = 0; i < video.size(); ++i) {
    if (i % (video.size() / 20) == 0 && (i > 0 || !first_pmts_lost)) {
      const size_t before = tables.bytes().size();
      tables.AddSection(0, Pat(programmes));
      for (uint16_t k = 0; k < count; ++k) {
        tables.AddSection(0x1000 + k, Pmt(k + 1, 0x100 + k, {{0x1B, static_cast<uint16_t>(0x100 + k)}}));
      }
      stream.insert(stream.end(), tables.bytes().begin() + static_cast<ptrdiff_t>(before), tables.bytes().end());
    }
    for (uint16_t k = 0; k < count; ++k) {
      const size_t at = stream.size();
      stream.insert(stream.end(), video[i].begin(), video[i].end());
      stream[at + 1] = static_cast<uint8_t>((stream[at + 1] & 0xE0) | (0x100 + k) >> 8);
      stream[at + 2] = static_cast<uint8_t>((0x100 + k) & 0xFF);
    }
  }
  return stream;
}

/// What a start-up that parses `input` as its detection buffer leaves: the bytes of the earlier packets that the
/// streams have been given, and whether all streams have settled. The buffer is parsed in two passes, the second from
/// `second_pass` on, after the buffer has let go of what lies before `kept_from`, which the first has parsed.
struct EarlierPacketsGiven {
  uint64_t bytes = 0;
  bool settled = false;
};
/// A dispatcher that makes no output.
struct NoOutputs final : TablesIgnored {
  DMX::IDataDispatcherCallback* CreateOutputStream(const wchar_t*, const StreamIdentifier&,
                                                   const SPL::BaseStreamDescriptor*,
                                                   const DMX::DispatcherInfo&) override {
    return nullptr;
  }
  DMX::IDataDispatcherCallback* AddStream(const StreamIdentifier&, DMX::IDemuxerPinOutput*,
                                          const DMX::DispatcherInfo&) override {
    return nullptr;
  }
};

EarlierPacketsGiven GiveEarlierPackets(ByteSpan input, size_t second_pass = 0, size_t kept_from = 0) {
  NoOutputs outputs;
  DMX::TransportProcessor processor;
  DMX::STREAMS::DTSTransportStream& stream = processor.GetStream();
  stream.SetDispatcher(&outputs, true);
  const auto pass = [&](size_t buffer_start, size_t from, size_t to) {
    const DMX::STREAMS::EarlierPackets earlier(stream, buffer_start, input.subspan(buffer_start), kPacketSize);
    processor.Process(from, input.data() + from, static_cast<uint32_t>(to - from), false);
  };
  pass(0, 0, second_pass);
  pass(kept_from, second_pass, input.size());
  return {stream.GetEarlierPacketBytes(), stream.IsDetectionComplete(false)};
}

/// Of each PID that a PMT lists, the bytes of its packets that come before the first packet of that PMT.
uint64_t BytesBeforeTheirPmts(ByteSpan stream, const std::map<uint16_t, uint16_t>& pmt_of_pid) {
  std::set<uint16_t> pmts_seen;
  uint64_t bytes = 0;
  for (size_t offset = 0; offset + kPacketSize <= stream.size(); offset += kPacketSize) {
    const auto pid = static_cast<uint16_t>((stream[offset + 1] & 0x1F) << 8 | stream[offset + 2]);
    pmts_seen.insert(pid);
    const auto pmt = pmt_of_pid.find(pid);
    if (pmt != pmt_of_pid.end() && !pmts_seen.contains(pmt->second)) bytes += kPacketSize;
  }
  return bytes;
}

// Many programmes whose first PMTs are lost: the next ones come close together, and each stream that they list is
// probed with the earlier packets of its PID, however many there are, at the cost of those packets alone. So
// detection ends a table interval later, not a GOP, and each output begins with the first picture.
TEST(DamagedStreams, ManyProgrammesLoseATableIntervalWhenTheirFirstPmtsAreLost) {
  const std::string path =
      Ffmpeg("small-gop.ts", "-f lavfi -i testsrc2=s=32x32:r=10:d=3 -c:v libx264 -preset ultrafast -g 20 -b:v 10k");
  const Bytes source = ReadFile(path);
  const Bytes theirs = StreamBytes(path, "v:0");
  for (const uint16_t count : {8, 40, 200}) {
    SCOPED_TRACE(testing::Message() << count << " programmes");
    const Bytes clean = VideoProgrammes(source, count, false);
    const Bytes damaged = VideoProgrammes(source, count, true);
    const Outcome expected = PushOnce(clean, 65'536);
    const Outcome outcome = PushOnce(damaged, 65'536);
    const StreamClock clean_clock(clean, 0), damaged_clock(damaged, 0);
    ASSERT_EQ(outcome.data.size(), count);
    for (uint16_t k = 0; k < count; ++k) {
      const uint16_t pid = 0x100 + k;
      EXPECT_LE(damaged_clock.TimeAt(outcome.output_at.at(pid)),
                clean_clock.TimeAt(expected.output_at.at(pid)) + kSecond / 2)
          << "PID " << pid << " behind byte " << outcome.output_at.at(pid) << " against " << expected.output_at.at(pid);
      EXPECT_TRUE(SameBytes(outcome.data.at(pid), theirs)) << "PID " << pid;
    }
    EXPECT_EQ(outcome.formats, expected.formats);
    std::map<uint16_t, uint16_t> pmt_of_pid;
    for (uint16_t k = 0; k < count; ++k) pmt_of_pid[0x100 + k] = 0x1000 + k;
    const EarlierPacketsGiven given = GiveEarlierPackets(damaged);
    EXPECT_EQ(given.bytes, BytesBeforeTheirPmts(damaged, pmt_of_pid));
    EXPECT_TRUE(given.settled);
    if (count != 8) continue;
    // The same behind packets of a PID that no PMT lists, of which the buffer lets go once the packets before the PMTs
    // are parsed.
    Multiplex unlisted;
    unlisted.AddPes(0x1FFE, Bytes(100'000, 0xFF));
    const Bytes behind = Join({unlisted.bytes(), damaged});
    const size_t kept_from = unlisted.bytes().size() / 2 / kPacketSize * kPacketSize;
    const size_t second_pass = unlisted.bytes().size() + FirstPacketOf(damaged, 0x1000);
    const EarlierPacketsGiven kept = GiveEarlierPackets(behind, second_pass, kept_from);
    EXPECT_EQ(kept.bytes, given.bytes);
    EXPECT_TRUE(kept.settled);
  }
}

// A PID that a PAT named for a PMT carries that PMT's sections; once a new PAT names it no more, a PMT lists a stream
// on it. The earlier packets that the stream is then given are of the tables, as live delivery gave them while the PAT
// named the PID: packets without payload of the stream's, while those that came after the new PAT are its own.
TEST(DamagedStreams, EarlierPacketsOfAPidThatThePatNamedForAPmtCarryNoPayload) {
  constexpr uint16_t kFormerPmtPid = 0x1001, kOtherPid = 0x300;
  Multiplex mux;
  mux.AddSection(0, Pat({{1, 0x1000}, {2, kFormerPmtPid}}, 0));
  for (int i = 0; i < 4; ++i) mux.AddSection(kFormerPmtPid, Pmt(2, 0x100, {{0x03, 0x100}}));
  mux.AddSection(0, Pat({{1, 0x1000}}, 1));
  mux.AddPes(kOtherPid, Pes(0xC0, Bytes(100, 0x55), 90'000));
  const size_t behind_new_pat = mux.bytes().size();
  mux.AddSection(0x1000, Pmt(1, 0x100, {{0x03, kFormerPmtPid}, {0x03, kOtherPid}}));
  const Bytes input = mux.bytes();
  for (const bool own_packet_first : {false, true}) {
    SCOPED_TRACE(testing::Message() << "own packet first: " << own_packet_first);
    Bytes pushed = input;
    if (own_packet_first) {
      Multiplex own;
      own.AddPes(kFormerPmtPid, Pes(0xC0, Bytes(100, 0x55), 90'000));
      pushed.insert(pushed.begin() + static_cast<ptrdiff_t>(behind_new_pat), own.bytes().begin(), own.bytes().end());
    }
    DMX::TransportProcessor processor;
    DMX::STREAMS::DTSTransportStream& stream = processor.GetStream();
    NoOutputs outputs;
    stream.SetDispatcher(&outputs, true);
    {
      const DMX::STREAMS::EarlierPackets earlier(stream, 0, pushed, kPacketSize);
      processor.Process(0, pushed.data(), static_cast<uint32_t>(pushed.size()), false);
    }
    std::map<uint16_t, bool> seen;
    for (const SPL_TS::TSStreamPIDBase* pid_stream : stream.GetPIDStreams()) {
      seen[pid_stream->GetPID()] = pid_stream->HasSeenPayload();
    }
    EXPECT_EQ(seen, (std::map<uint16_t, bool>{{kOtherPid, true}, {kFormerPmtPid, own_packet_first}}));
  }
}

/// The offset of the first packet of `pid` whose payload holds the start code 00 00 01 `code`.
size_t PacketWithStartCode(ByteSpan stream, uint16_t pid, uint8_t code) {
  const uint8_t start_code[] = {0, 0, 1, code};
  for (size_t offset = 0; offset + kPacketSize <= stream.size(); offset += kPacketSize) {
    const ByteSpan packet = stream.subspan(offset, kPacketSize);
    const bool has_code = std::search(packet.begin(), packet.end(), start_code, start_code + 4) != packet.end();
    if (((packet[1] & 0x1F) << 8 | packet[2]) == pid && has_code) {
      return offset;
    }
  }
  return stream.size();
}

/// The offset of the value of the first start code 00 00 01 `code` in the packet at `packet`.
size_t StartCodeValueIn(ByteSpan stream, size_t packet, uint8_t code) {
  const ByteSpan bytes = stream.subspan(packet, kPacketSize);
  const uint8_t start_code[] = {0, 0, 1, code};
  return packet + (std::search(bytes.begin(), bytes.end(), start_code, start_code + 4) - bytes.begin()) + 3;
}

// A bit error in the value of a start code between the only sequence header of mpeg2-dts.ts and its first picture
// leaves a code that no header there has. The output is MPEG-2 video still, with all that ffmpeg copies of it.
TEST(Corpus, MpegVideoWhoseStartCodesBeforeTheFirstPictureABitErrorChangedGetsItsOutput) {
  SKIP_WITHOUT_CORPUS();
  constexpr uint16_t kVideoPid = 0x1011;
  const Bytes clean = ReadFile(CorpusPath("streams/mpeg2-dts.ts"));
  const size_t packet = PacketWithStartCode(clean, kVideoPid, SPL_VES::kSequenceHeaderCode);
  ASSERT_LT(packet, clean.size());
  for (const uint8_t code : {SPL_VES::kExtensionStartCode, SPL_VES::kGroupStartCode, SPL_VES::kPictureStartCode}) {
    const size_t value = StartCodeValueIn(clean, packet, code);
    ASSERT_LT(value, packet + kPacketSize);
    for (int bit = 0; bit < 8; ++bit) {
      Bytes damaged = clean;
      damaged[value] ^= 1 << bit;
      const Bytes theirs = StreamBytes(Store("flipped.ts", damaged), "i:" + std::to_string(kVideoPid));
      for (const size_t block_size : {size_t{188}, size_t{1'316}, size_t{65'536}}) {
        SCOPED_TRACE(testing::Message() << "start code " << int{code} << " made " << int{damaged[value]}
                                        << ", blocks of " << block_size);
        RecordingHost host;
        PushOnce(damaged, block_size, host);
        const RecordingPin* const pin = PinOf(host, kVideoPid);
        ASSERT_TRUE(pin);
        EXPECT_TRUE(SameBytes(pin->bytes, theirs));
        const auto* const video = dynamic_cast<const SPL_VES::VESStreamDetector*>(pin->descriptor.get());
        ASSERT_TRUE(video);
        EXPECT_TRUE(video->sequence_extension.IsValid());
      }
    }
  }
}

// x264 writes the parameter sets only before its first picture when its GOP is long, and its first SEI behind them:
// a decoder passes over that SEI where a bit error spoils its NAL unit header, and so does detection.
TEST(DamagedStreams, H264WhoseFirstSeiHeaderABitErrorSpoiltSettlesAsWithout) {
  constexpr uint16_t kVideoPid = 256;
  for (const char* gop : {"1000", "50"}) {
    const std::string path = Ffmpeg(
        "sei.ts", std::string("-f lavfi -i testsrc2=s=320x240:r=25:d=4 -c:v libx264 -preset ultrafast -g ") + gop);
    const Bytes clean = ReadFile(path);
    const StreamClock clock(clean, Duration(path));
    const size_t value = StartCodeValueIn(clean, PacketWithStartCode(clean, kVideoPid, 0x06), 0x06);
    ASSERT_LT(value, clean.size());
    // forbidden_zero_bit, and the reserved nal_unit_type 22
    for (const uint8_t header : {0x86, 0x16}) {
      Bytes damaged = clean;
      damaged[value] = header;
      const Bytes theirs = StreamBytes(Store("spoilt.ts", damaged), "v:0");
      for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
        SCOPED_TRACE(testing::Message() << "-g " << gop << ", SEI header " << int{header} << ", blocks of "
                                        << block_size);
        const Outcome expected = PushOnce(clean, block_size);
        RecordingHost host;
        const Outcome outcome = PushOnce(damaged, block_size, host);
        const RecordingPin* const pin = PinOf(host, kVideoPid);
        ASSERT_TRUE(pin);
        EXPECT_TRUE(SameBytes(pin->bytes, theirs));
        EXPECT_LE(clock.TimeAt(outcome.settled_at), clock.TimeAt(expected.settled_at) + kSecond);
      }
    }
  }
}

// A broadcast repeats its parameter sets: where bit errors spoil the first, so that they lead to no picture or the
// slices behind them are refused, detection settles on the next.
TEST(DamagedStreams, SettleOnTheNextParameterSetsWhenTheFirstAreSpoilt) {
  constexpr int64_t kGop = kSecond;
  const std::string pictures = "-f lavfi -i testsrc2=s=320x240:r=25:d=6 -f lavfi -i sine=r=48000:d=6 -g 25 -c:a mp2 ";
  const struct {
    const char* video;
    uint8_t start_code;  ///< That of the SPS or the sequence header.
    uint32_t seed;
  } cases[] = {
      {"-c:v libx264 -preset ultrafast", 0x67, 199},
      {"-c:v libx264 -preset ultrafast", 0x67, 322},
      {"-c:v mpeg2video", 0xB3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.video << ", seed " << c.seed);
    const std::string path = Ffmpeg("spoilt.ts", pictures + c.video);
    const Bytes clean = ReadFile(path);
    const StreamClock clock(clean, Duration(path));
    const size_t packet = PacketWithStartCode(clean, 256, c.start_code);
    ASSERT_LT(packet, clean.size());
    Bytes damaged = clean;
    const Bytes hit = Damaged(ByteSpan(clean).subspan(packet, kPacketSize), {1, c.seed});
    std::ranges::copy(hit, damaged.begin() + static_cast<ptrdiff_t>(packet));

    const Outcome expected = PushOnce(clean, 1'316);
    const Outcome outcome = PushOnce(damaged, 1'316);
    ASSERT_TRUE(outcome.bytes.contains(256));
    EXPECT_GE(outcome.bytes.at(256), expected.bytes.at(256) * 95 / 100);
    EXPECT_LE(clock.TimeAt(outcome.settled_at), clock.TimeAt(expected.settled_at) + kGop + kSecond / 2);
  }
}

// At the end of the input no packet follows the last good one to show that it lies at the stride: it is kept anyway.
TEST(DamagedStreams, KeepTheLastGoodPacketBeforeALastSyncByteThatIsSpoilt) {
  Bytes input = ReadFile(PlainClip("mpegts"));
  input[input.size() - kPacketSize] ^= 0x10;
  const std::string damaged = Store("last.ts", input);
  for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
    RecordingHost host;
    host.Play(input, block_size);
    for (const auto& [name, stream] : {std::pair{"Video", "v:0"}, std::pair{"Audio", "a:0"}}) {
      EXPECT_TRUE(SameBytes(host.Pin(name).bytes, StreamBytes(damaged, stream))) << name << ", " << block_size;
    }
  }
}

/// The clip's MPEG-2 video packed anew, a PES packet for each picture, so that a packet begins at a slice of each
/// where it can: at the first slice that lies within the first packet and whose bytes show no PES header's marker
/// bits, as most do not. `starts` are the offsets of those packets.
Bytes CutAtSlices(ByteSpan video, std::vector<size_t>& starts) {
  constexpr size_t kHeaderSize = 14;  // with a PTS
  std::vector<size_t> pictures;       // where each PES packet begins: a picture, or the headers before it
  bool has_picture = false;
  for (size_t i = 0; i + 4 <= video.size(); ++i) {
    if (video[i] != 0 || video[i + 1] != 0 || video[i + 2] != 1) continue;
    const uint8_t code = video[i + 3];
    if ((code == 0xB3 || code == 0x00) && (has_picture || pictures.empty())) {
      pictures.push_back(i);
      has_picture = false;
    }
    has_picture |= code == 0x00;
  }
  pictures.push_back(video.size());
  Multiplex mux;
  for (size_t k = 0; k + 1 < pictures.size(); ++k) {
    if (k % 10 == 0) mux.AddSection(0, Pat({{1, 0x20}})).AddSection(0x20, Pmt(1, 256, {{0x02, 256}}));
    const ByteSpan picture = video.subspan(pictures[k], pictures[k + 1] - pictures[k]);
    const Bytes pes = Pes(0xE0, picture, 90'000 + k * 3'600);
    size_t cut = 0;
    for (size_t i = 0; i + 7 < picture.size() && kHeaderSize + i < kMaxPayload && cut == 0; ++i) {
      const bool is_slice = picture[i] == 0 && picture[i + 1] == 0 && picture[i + 2] == 1 && picture[i + 3] >= 0x01 &&
                            picture[i + 3] <= 0xAF;
      if (is_slice && (picture[i + 6] & 0xC0) != 0x80 && i + kMaxPayload < picture.size()) cut = kHeaderSize + i;
    }
    if (cut == 0) {
      mux.AddPes(256, pes);
      continue;
    }
    starts.push_back(mux.bytes().size() + kPacketSize);
    mux.AddPesCut(256, pes, cut);
  }
  return mux.bytes();
}

// A bit error that sets payload_unit_start_indicator must not cost the PES packet that the packet continues, even
// where the packet begins with a start code of the video.
TEST(DamagedStreams, AStrayUnitStartLosesNothing) {
  const std::string clip = PlainClip("mpegts");
  Bytes clip_marked = ReadFile(clip);
  int marked = 0;
  for (size_t offset = 0; offset + kPacketSize <= clip_marked.size(); offset += kPacketSize) {
    uint8_t* const packet = &clip_marked[offset];
    const bool is_video = ((packet[1] & 0x1F) << 8 | packet[2]) == 256;
    if (is_video && !(packet[1] & 0x40) && !(packet[3] & 0x20) && ++marked % 10 == 0) packet[1] |= 0x40;
  }
  ASSERT_GT(marked, 20);
  std::vector<size_t> slices;
  const std::string sliced = Store("sliced.ts", CutAtSlices(StreamBytes(clip, "v:0"), slices));
  Bytes sliced_marked = ReadFile(sliced);
  ASSERT_GT(slices.size(), 10u);
  for (const size_t offset : slices) sliced_marked[offset + 1] |= 0x40;

  for (const auto& [name, path, input] :
       {std::tuple{"every tenth continuation", clip, clip_marked}, std::tuple{"slices", sliced, sliced_marked}}) {
    for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
      RecordingHost host;
      host.Play(input, block_size);
      EXPECT_TRUE(SameBytes(host.Pin("Video").bytes, StreamBytes(path, "v:0"))) << name << ", " << block_size;
    }
  }
}

/// The bytes of the PES packets of `pid` that start behind `offset`, without their headers.
size_t PesBytesBehind(ByteSpan stream, uint16_t pid, size_t offset) {
  size_t bytes = 0;
  bool started = false;
  for (offset = offset / kPacketSize * kPacketSize; offset + kPacketSize <= stream.size(); offset += kPacketSize) {
    const ByteSpan packet = stream.subspan(offset, kPacketSize);
    if (((packet[1] & 0x1F) << 8 | packet[2]) != pid || !(packet[3] & 0x10)) continue;
    size_t start = packet[3] & 0x20 ? 5 + packet[4] : 4;
    if (packet[1] & 0x40) {
      started = true;
      start += 9 + packet[start + 8];
    }
    if (started) bytes += kPacketSize - start;
  }
  return bytes;
}

TEST(DamagedStreams, ResumeAtTheNextUnitBehindABurst) {
  const std::string path = PlainClip("mpegts");
  const Bytes clean = ReadFile(path);
  const size_t burst = clean.size() / 2 / kPacketSize * kPacketSize;
  constexpr size_t kBurstSize = 40 * kPacketSize;
  Bytes flipped = clean;
  const Bytes hit = Damaged(ByteSpan(clean).subspan(burst, kBurstSize), {1, 7});
  std::ranges::copy(hit, flipped.begin() + static_cast<ptrdiff_t>(burst));
  Bytes noise = clean;
  std::ranges::copy(RandomBytes(kBurstSize - 100), noise.begin() + static_cast<ptrdiff_t>(burst));
  for (const Bytes& damaged : {flipped, noise}) {
    for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
      SCOPED_TRACE(testing::Message() << (&damaged == &flipped ? "bits flipped" : "noise") << ", blocks of "
                                      << block_size);
      RecordingHost host;
      host.Play(damaged, block_size);
      for (const auto& [pid, name, stream] : {std::tuple{256, "Video", "v:0"}, std::tuple{257, "Audio", "a:0"}}) {
        const Bytes expected = StreamBytes(path, stream);
        const size_t behind = PesBytesBehind(clean, static_cast<uint16_t>(pid), burst + kBurstSize);
        ASSERT_GT(behind, 0u);
        const Bytes& delivered = host.Pin(name).bytes;
        ASSERT_GE(delivered.size(), behind) << name;
        EXPECT_TRUE(SameBytes(ByteSpan(delivered).last(behind), ByteSpan(expected).last(behind))) << name;
      }
    }
  }
}

/// What a transport packet's header says, as far as a test that hits it needs.
struct PacketHeader {
  uint16_t pid;
  uint8_t counter;
  bool unit_start;
  bool continuation;  ///< Payload only: no adaptation field, no payload_unit_start_indicator.
};

std::vector<PacketHeader> HeadersOf(ByteSpan stream) {
  std::vector<PacketHeader> headers;
  for (size_t offset = 0; offset + kPacketSize <= stream.size(); offset += kPacketSize) {
    const ByteSpan p = stream.subspan(offset, kPacketSize);
    const bool unit_start = (p[1] & 0x40) != 0;
    headers.push_back({static_cast<uint16_t>((p[1] & 0x1F) << 8 | p[2]), static_cast<uint8_t>(p[3] & 0x0F), unit_start,
                       !unit_start && (p[3] & 0x30) == 0x10});
  }
  return headers;
}

/// Whether `counter` may follow `previous` on a PID (ISO/IEC 13818-1, 2.4.3.3).
bool Follows(uint8_t previous, uint8_t counter) { return ((counter - previous) & 0x0F) <= 1; }

/// Packets that a feed loses, and packets that bit errors in their PID send to another, by index.
struct Hits {
  std::set<size_t> lost;
  std::map<size_t, uint16_t> moved;

  /// Whether none of the PID's own packets are lost or moved.
  bool Spares(uint16_t pid, const std::vector<PacketHeader>& headers) const {
    const auto of_pid = [&](size_t i) { return headers[i].pid == pid; };
    return std::ranges::none_of(lost, of_pid) &&
           std::ranges::none_of(moved, [&](const auto& move) { return of_pid(move.first); });
  }
  bool Gains(uint16_t pid) const {
    return std::ranges::any_of(moved, [&](const auto& move) { return move.second == pid; });
  }
};

/// The first `packets` of the stream as the hits leave them; `to_null`: the moved packets go to the null PID
/// instead, where they take their place in the stream but belong to no stream.
Bytes WithHits(ByteSpan stream, size_t packets, const Hits& hits, bool to_null = false) {
  Bytes bytes;
  for (size_t i = 0; i < packets; ++i) {
    if (hits.lost.contains(i)) continue;
    Bytes packet(stream.begin() + static_cast<ptrdiff_t>(i * kPacketSize),
                 stream.begin() + static_cast<ptrdiff_t>((i + 1) * kPacketSize));
    if (const auto moved = hits.moved.find(i); moved != hits.moved.end()) {
      const uint16_t pid = to_null ? 0x1FFF : moved->second;
      packet[1] = static_cast<uint8_t>((packet[1] & 0xE0) | pid >> 8);
      packet[2] = static_cast<uint8_t>(pid);
    }
    Append(bytes, packet);
  }
  return bytes;
}

/// The packets of `from` that `pick` takes go to `to`, if their counter breaks the count of `to` there: a counter that
/// follows by chance, one time in eight, cannot be told from the PID's own. At most one goes between two packets of
/// `to`.
void Move(const std::vector<PacketHeader>& headers, uint16_t from, uint16_t to,
          const std::function<bool(const PacketHeader&)>& pick, Hits& hits) {
  std::optional<uint8_t> last;  // of `to`, while no stray has followed it
  for (size_t i = 0; i < headers.size(); ++i) {
    const PacketHeader& header = headers[i];
    if (header.pid == to) last = header.counter;
    if (header.pid != from || !pick(header) || !last || Follows(*last, header.counter)) continue;
    hits.moved[i] = to;
    last.reset();
  }
}

/// Takes one in `period` of the continuations.
std::function<bool(const PacketHeader&)> EveryContinuation(size_t period) {
  return [period, count = size_t{0}](const PacketHeader& header) mutable {
    return header.continuation && ++count % period == 0;
  };
}

/// As `Move`, and the packet of `to` behind each stray is lost, where the stray's counter tells it from the packet
/// that follows: it is not one bit away from the counter due, and the stray's reading leaves more packets missing.
void MoveThenLose(const std::vector<PacketHeader>& headers, uint16_t from, uint16_t to, size_t period, Hits& hits) {
  Hits strays;
  Move(headers, from, to, EveryContinuation(period), strays);
  const auto missing = [](uint8_t previous, uint8_t counter) { return (counter - previous - 1) & 0x0F; };
  for (const auto& [index, pid] : strays.moved) {
    std::optional<uint8_t> last;
    for (size_t i = index; i-- > 0 && !last;) {
      if (headers[i].pid == to) last = headers[i].counter;
    }
    std::vector<size_t> next;
    for (size_t i = index + 1; i < headers.size() && next.size() < 2; ++i) {
      if (headers[i].pid == to) next.push_back(i);
    }
    if (!last || next.size() < 2 || hits.lost.contains(next[0])) continue;
    const uint8_t stray = headers[index].counter, behind = headers[next[1]].counter;
    const auto due = static_cast<uint8_t>((*last + 1) & 0x0F);
    if (std::has_single_bit(static_cast<unsigned>(due ^ stray)) || Follows(stray, behind) ||
        missing(*last, stray) + missing(stray, behind) < missing(*last, behind)) {
      continue;
    }
    hits.moved[index] = pid;
    hits.lost.insert(next[0]);
  }
}

/// Each `period`th continuation of `pid` is lost, and a continuation of `from` between the next two packets of
/// `pid` goes to `pid`, if its counter follows neither the count before the loss nor the packet behind it: that
/// packet is the PID's own, and the stray does not vouch for it.
void LoseThenMove(const std::vector<PacketHeader>& headers, uint16_t pid, uint16_t from, size_t period, Hits& hits) {
  std::optional<uint8_t> last;  // of `pid`'s own packets that arrive
  std::optional<uint8_t> before, behind;
  size_t continuations = 0;
  for (size_t i = 0; i < headers.size(); ++i) {
    const PacketHeader& header = headers[i];
    if (header.pid == pid) {
      if (before && !behind) {
        behind = header.counter;
      } else {
        before = behind = std::nullopt;
        if (header.continuation && ++continuations % period == 0 && last) {
          hits.lost.insert(i);
          before = last;
          continue;
        }
      }
      last = header.counter;
    } else if (header.pid == from && header.continuation && behind && !Follows(*before, header.counter) &&
               !Follows(*behind, header.counter)) {
      hits.moved[i] = pid;
      before = behind = std::nullopt;
    }
  }
}

struct Delivery {
  Bytes bytes;
  std::vector<std::tuple<int64_t, int64_t, int64_t, size_t>> units;  ///< Position, PTS, DTS and size.
};

/// What each output gets, by PID, from one pass over the input.
std::map<uint16_t, Delivery> Deliveries(ByteSpan input, size_t block_size, std::vector<std::string>* names = nullptr) {
  RecordingHost host;
  host.Push(input, block_size);
  host.Finish();
  std::map<uint16_t, Delivery> deliveries;
  for (const RecordingPin& pin : host.pins) {
    Delivery& delivery = deliveries[static_cast<uint16_t>(pin.id.pid)];
    delivery.bytes = pin.bytes;
    for (const RecordingPin::Unit& unit : pin.units) {
      delivery.units.emplace_back(unit.position, unit.pts, unit.dts, unit.size);
    }
  }
  if (names) *names = host.PinNames();
  return deliveries;
}

// A bit error in the PID field may give a packet the PID of another listed stream, whose counter it does not
// follow; a loss breaks the counter too. The PID's next packet tells them apart: one that continues the count from
// before the break leaves the packet out, as not this PID's. Each stream then gets what it gets when the strays go to
// the null PID instead, at the same places and with the same times; a stream whose own packets are all there gets what
// ffmpeg copies from the clean capture, and one that only loses packets at least what ffmpeg copies from the damaged
// one.
TEST(DamagedStreams, APacketThatABitErrorSendsToAnotherListedPidStaysOutOfItsStream) {
  constexpr uint16_t kVideoPid = 256, kAudioPid = 257;  // one bit apart
  const std::map<uint16_t, std::string> specifiers = {{kVideoPid, "v:0"}, {kAudioPid, "a:0"}};
  const std::string path = Ffmpeg("stray.ts",
                                  "-f lavfi -i testsrc2=s=320x240:r=25:d=6 -f lavfi -i sine=r=48000:d=6 -c:v libx264 "
                                  "-preset ultrafast -g 25 -c:a mp2");
  const Bytes clean = ReadFile(path);
  const std::vector<PacketHeader> headers = HeadersOf(clean);
  const size_t all = headers.size();
  // One in 20 continuations of `from` goes to `to`.
  const auto moving = [&](uint16_t from, uint16_t to) {
    return [&headers, all, from, to](Hits& hits) {
      Move(headers, from, to, EveryContinuation(20), hits);
      return all;
    };
  };
  const struct {
    const char* name;
    std::function<size_t(Hits&)> hit;  ///< Returns how many packets of the capture the input has.
  } cases[] = {
      {"audio continuations onto the video PID", moving(kAudioPid, kVideoPid)},
      {"audio continuations and unit starts onto the video PID",
       [&](Hits& hits) {
         size_t unit_starts = 0;
         const auto continuations = EveryContinuation(20);
         Move(
             headers, kAudioPid, kVideoPid,
             [&](const PacketHeader& header) {
               return header.unit_start ? ++unit_starts % 5 == 0 : continuations(header);
             },
             hits);
         return all;
       }},
      {"video continuations onto the audio PID", moving(kVideoPid, kAudioPid)},
      {"audio continuations lost",
       [&](Hits& hits) {
         size_t continuations = 0;
         for (size_t i = 0; i < all; ++i) {
           if (headers[i].pid == kAudioPid && headers[i].continuation && ++continuations % 20 == 0) hits.lost.insert(i);
         }
         return all;
       }},
      {"audio continuations onto the video PID, each with the video's next packet lost",
       [&](Hits& hits) {
         MoveThenLose(headers, kAudioPid, kVideoPid, 20, hits);
         return all;
       }},
      {"an audio continuation lost, then a video packet onto the audio PID",
       [&](Hits& hits) {
         LoseThenMove(headers, kAudioPid, kVideoPid, 20, hits);
         return all;
       }},
      {"the last packet an audio continuation onto the video PID",
       [&](Hits& hits) {
         Hits every;
         Move(headers, kAudioPid, kVideoPid, EveryContinuation(20), every);
         hits.moved.insert(*every.moved.rbegin());
         return every.moved.rbegin()->first + 1;
       }},
  };
  for (const auto& c : cases) {
    Hits hits;
    const size_t packets = c.hit(hits);
    ASSERT_FALSE(hits.lost.empty() && hits.moved.empty()) << c.name;
    const Bytes base = WithHits(clean, packets, {});
    const Bytes damaged = WithHits(clean, packets, hits);
    const std::string base_path = Store("base.ts", base);
    const std::string damaged_path = Store("damaged.ts", damaged);
    for (const size_t block_size : {size_t{1'316}, size_t{65'536}}) {
      SCOPED_TRACE(testing::Message() << c.name << ", blocks of " << block_size);
      std::vector<std::string> names, clean_names;
      const auto delivered = Deliveries(damaged, block_size, &names);
      Deliveries(base, block_size, &clean_names);
      EXPECT_EQ(names, clean_names);
      const auto nulled = Deliveries(WithHits(clean, packets, hits, true), block_size);
      for (const auto& [pid, specifier] : specifiers) {
        SCOPED_TRACE(testing::Message() << "PID " << pid);
        ASSERT_TRUE(delivered.contains(pid) && nulled.contains(pid));
        const Delivery& ours = delivered.at(pid);
        EXPECT_TRUE(SameBytes(ours.bytes, nulled.at(pid).bytes));
        EXPECT_TRUE(ours.units == nulled.at(pid).units)
            << ours.units.size() << " units against " << nulled.at(pid).units.size();
        if (hits.Spares(pid, headers)) {
          EXPECT_TRUE(SameBytes(ours.bytes, StreamBytes(base_path, specifier)));
        } else if (!hits.Gains(pid)) {
          EXPECT_GE(ours.bytes.size(), StreamBytes(damaged_path, specifier).size());
        }
      }
    }
  }
}

// Where no detection comes first, the core looks ahead in the input for the programme's first times and then parses
// what it kept again. A packet held behind a loss goes out once, whether the look-ahead ends before it, with it,
// before the packet that decides it or behind that, or the input ends while it looks ahead.
TEST(DamagedStreams, APacketHeldBehindALossGoesOutOnceWhereverTheLookAheadEnds) {
  constexpr uint16_t kAudioPid = 0x101;
  const Bytes clean = ReadFile(StaggeredProgramme(0.04));
  const std::vector<PacketHeader> headers = HeadersOf(clean);
  std::vector<size_t> audio;  // the indices of the audio's packets, behind its first unit start
  for (size_t i = 0; i < headers.size(); ++i) {
    if (headers[i].pid == kAudioPid && (headers[i].unit_start || !audio.empty())) audio.push_back(i);
  }
  // The second continuation is lost: the packet behind it is held until the next, and the input may end behind it.
  size_t lost = 1;
  while (!headers[audio[lost]].continuation || !headers[audio[lost + 1]].continuation) ++lost;
  const size_t held = audio[lost + 1] - 1, decider = audio[lost + 2] - 1;  // in the input without the lost packet
  Bytes damaged = clean;
  damaged.erase(damaged.begin() + static_cast<ptrdiff_t>(audio[lost] * kPacketSize),
                damaged.begin() + static_cast<ptrdiff_t>((audio[lost] + 1) * kPacketSize));
  const ByteSpan held_payload = ByteSpan(damaged).subspan(held * kPacketSize + 4, kPacketSize - 4);
  // A mapped stream that never comes keeps the core looking ahead until the clock has moved a second.
  const auto delivered = [&](ByteSpan input, std::optional<size_t> look_ahead_ends) {
    RecordingHost host;
    RecordingPin pin, missing;
    DMX::MappingHandle handle = 0;
    host.core().ResetParser();
    EXPECT_EQ(host.core().MapPID(&pin, kAudioPid, 1, DMX::PidContent::kElementaryStream, DMX::StreamCategory::kAudio,
                                 DMX::OutputType::kMpegAudio, &handle, 0),
              S_OK);
    EXPECT_EQ(host.core().MapPID(&missing, 0x1FF, 1, DMX::PidContent::kElementaryStream, DMX::StreamCategory::kVideo,
                                 DMX::OutputType::kMpegVideo, &handle, 0),
              S_OK);
    for (size_t i = 0; i * kPacketSize < input.size(); ++i) {
      if (look_ahead_ends == i) host.now += std::chrono::seconds(1);
      host.Push(input.subspan(i * kPacketSize, kPacketSize), kPacketSize);
    }
    host.Finish();
    return pin.bytes;
  };
  for (const size_t packets : {damaged.size() / kPacketSize, held + 1}) {
    const ByteSpan input = ByteSpan(damaged).first(packets * kPacketSize);
    const Bytes expected = delivered(input, 1);
    SCOPED_TRACE(testing::Message() << "input of " << packets << " packets");
    ASSERT_FALSE(std::ranges::search(expected, held_payload).empty()) << "the held packet is not delivered";
    for (const std::optional<size_t> ends : {std::optional(held - 1), std::optional(held), std::optional(decider - 1),
                                             std::optional(decider + 1), std::optional<size_t>()}) {
      SCOPED_TRACE(testing::Message() << "the look-ahead ending with packet " << ends.value_or(packets));
      EXPECT_TRUE(SameBytes(delivered(input, ends), expected));
    }
  }
}

// A bit error in transport_scrambling_control marks one packet as scrambled; its stream is waited for as a clear one.
TEST(DamagedStreams, APacketMarkedScrambledDoesNotMakeItsStreamScrambled) {
  const Bytes audio = ReadFile(Clip("tone.mp2", "-map 1"));
  const Bytes video = ReadFile(Clip("late.h264", "-map 0 -c:v libx264"));
  const Bytes pmt = Pmt(1, 256, {{0x03, 256}, {0x1B, 300}});
  for (const bool marked : {false, true}) {
    Multiplex mux;
    uint64_t pts = 0;
    for (size_t frame = 0; frame < 150; ++frame) {
      if (frame % 10 == 0) mux.AddSection(0, Pat({{1, 0x20}})).AddSection(0x20, pmt);
      pts += 2160;
      mux.AddPes(256, Pes(0xC0, ByteSpan(audio).subspan(frame % 40 * 1152, 1152), pts), pts * 300);
      // The video's parameter sets come after two seconds.
      if (frame < 80) mux.AddPes(300, Pes(0xE0, Bytes(100, 0x11)));
      if (frame >= 80 && frame % 20 == 0) mux.AddPes(300, Pes(0xE0, video));
    }
    Bytes input = mux.bytes();
    size_t packet = 20 * kPacketSize;
    while (((input[packet + 1] & 0x1F) << 8 | input[packet + 2]) != 300) packet += kPacketSize;
    if (marked) input[packet + 3] |= 0x80;
    RecordingHost host;
    size_t pins_at_start = 0;
    for (size_t offset = 0; offset < input.size() && host.init_done_count == 0; offset += 1'316) {
      host.Push(ByteSpan(input).subspan(offset, std::min<size_t>(1'316, input.size() - offset)), 1'316);
      pins_at_start = host.pins.size();
    }
    EXPECT_EQ(pins_at_start, 2u) << (marked ? "marked" : "clear");
  }
}

/// The offset of the first payload byte of the first packet of `pid` that starts a unit, in a stream of packets of
/// `stride` bytes whose last 188 are the transport packet; 0 if there is none.
size_t FirstUnitStart(ByteSpan stream, uint16_t pid, size_t stride) {
  for (size_t offset = stride - kPacketSize; offset + kPacketSize <= stream.size(); offset += stride) {
    const ByteSpan packet = stream.subspan(offset, kPacketSize);
    const bool adaptation = packet[3] & 0x20;
    if (((packet[1] & 0x1F) << 8 | packet[2]) == pid && (packet[1] & 0x40)) {
      return offset + 4 + (adaptation ? 1 + packet[4] : 0);
    }
  }
  return 0;
}

// Blu-ray's audio comes as private_stream_1 or, as the one of ffmpeg's M2TS files with AC-3 does, as
// extended_stream_id. A bit error in the stream_id of its PID's first PES header costs none of it, whichever of the
// two the header had and whatever Blu-ray type its PMT gives: the outputs get what ffmpeg reads without the error.
TEST(DamagedStreams, BluRayAudioWhoseFirstStreamIdIsSpoiltLosesNothing) {
  constexpr size_t kStride = 192;
  constexpr uint16_t kAudioPid = 0x1100;  // ffmpeg's in M2TS mode
  constexpr uint16_t kPmtPid = 0x100;
  const struct {
    const char* codec;
    uint8_t stream_type;  // 0: the one that ffmpeg gives
  } cases[] = {{"pcm_bluray", 0},        {"ac3", 0},     {"dca -strict -2", 0},
               {"truehd -strict -2", 0}, {"eac3", 0},    {"dca -strict -2", 0x85},
               {"dca -strict -2", 0x86}, {"eac3", 0xA1}, {"dca -strict -2", 0xA2}};
  for (const auto& c : cases) {
    const std::string made = Ffmpeg("hdmv.m2ts", std::string("-f lavfi -i sine=r=48000:d=1 -ac 2 -c:a ") + c.codec +
                                                     " -f mpegts -mpegts_m2ts_mode 1");
    Bytes clean = ReadFile(made);
    if (c.stream_type != 0) {
      for (size_t offset = kStride - kPacketSize; offset + kPacketSize <= clean.size(); offset += kStride) {
        const size_t section = FirstUnitStart(ByteSpan(clean).subspan(offset, kPacketSize), kPmtPid, kPacketSize);
        if (section == 0) continue;
        const auto pmt = clean.begin() + static_cast<ptrdiff_t>(offset + section + 1 + clean[offset + section]);
        const size_t length = 3 + ((pmt[1] & 0x0F) << 8 | pmt[2]);
        const size_t first_stream = 12 + ((pmt[10] & 0x0F) << 8 | pmt[11]);
        ASSERT_EQ((pmt[first_stream + 1] & 0x1F) << 8 | pmt[first_stream + 2], kAudioPid);
        pmt[static_cast<ptrdiff_t>(first_stream)] = c.stream_type;
        const Bytes section_with_crc = WithCrc(Bytes(pmt, pmt + static_cast<ptrdiff_t>(length - 4)));
        std::ranges::copy(section_with_crc, pmt);
      }
    }
    const std::string path = c.stream_type ? Store("hdmv.m2ts", clean) : made;
    Bytes theirs = StreamBytes(path, "a:0");
    if (c.stream_type == 0 && std::string(c.codec) == "pcm_bluray") {
      // ffmpeg keeps the four-byte header of each PES packet's LPCM, which the output leaves out.
      Bytes samples;
      size_t offset = 0;
      for (const Record& packet : Ffprobe(path, "-show_packets -select_streams a:0")) {
        const auto size = static_cast<size_t>(packet.Number("size"));
        samples.insert(samples.end(), theirs.begin() + static_cast<ptrdiff_t>(offset + 4),
                       theirs.begin() + static_cast<ptrdiff_t>(offset + size));
        offset += size;
      }
      theirs = samples;
    }
    const size_t header = FirstUnitStart(clean, kAudioPid, kStride);
    ASSERT_NE(header, 0u);
    for (const uint8_t flip : {0x00, 0x80, 0x40, 0x02, 0x01}) {
      Bytes input = clean;
      input[header + 3] ^= flip;
      SCOPED_TRACE(testing::Message() << std::hex << c.codec << " as stream_type " << int{c.stream_type}
                                      << ", stream_id " << int{clean[header + 3]} << " read as "
                                      << int{input[header + 3]});
      RecordingHost host;
      host.Push(input);
      host.Finish();
      const RecordingPin* pin = PinOf(host, kAudioPid);
      ASSERT_NE(pin, nullptr);
      EXPECT_TRUE(SameBytes(pin->bytes, theirs));
    }
  }
}

}  // namespace
}  // namespace test
