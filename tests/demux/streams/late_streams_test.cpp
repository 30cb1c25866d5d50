// Streams that appear after start-up: each gets its output as soon as its probe is sure, and loses nothing.
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string_view>

#include "demux/push/processors.h"
#include "demux/streams/payload_history.h"
#include "demux/streams/unlisted_packets.h"
#include "demux/support/media.h"
#include "demux/support/tables_ignored.h"
#include "support/damage.h"
#include "support/transport.h"

namespace test {
namespace {

constexpr uint16_t kVideoPid = 0x100;
constexpr uint16_t kPmtPid = 0x1000;  // ffmpeg's

uint16_t PidOf(ByteSpan packet) { return static_cast<uint16_t>((packet[1] & 0x1F) << 8 | packet[2]); }

struct Segment {
  uint16_t audio_pid = 0;  ///< 0 for none
  uint16_t video_pid = kVideoPid;
  double start = 0;  ///< Seconds.
  const char* video = "libx264 -preset ultrafast";
  const char* duration = "3";
  const char* audio = "mp2";  ///< Of a 48 kHz stereo tone.
  uint16_t pmt_pid = kPmtPid;
};

/// Video and audio, its tables with version `version`.
std::string Make(const Segment& segment, int version) {
  std::string arguments = std::string("-f lavfi -i testsrc2=s=176x144:r=25 -f lavfi -i sine=r=48000 -ac 2 -t ") +
                          segment.duration + " -map 0 ";
  if (segment.audio_pid) {
    arguments +=
        std::string("-map 1 -c:a ") + segment.audio + " -streamid 1:" + std::to_string(segment.audio_pid) + " ";
  }
  arguments += std::string("-c:v ") + segment.video + " -g 25 -streamid 0:" + std::to_string(segment.video_pid) +
               " -tables_version " + std::to_string(version) + " -output_ts_offset " + std::to_string(segment.start) +
               " -mpegts_pmt_start_pid " + std::to_string(segment.pmt_pid) + " -f mpegts";
  return Ffmpeg("segment.ts", arguments);
}

/// The segments one after the other, as a multiplexer that changes its PMT sends them.
Bytes Splice(const std::vector<std::string>& segments) {
  std::vector<Bytes> parts;
  for (const std::string& path : segments) parts.push_back(ReadFile(path));
  return Join(parts);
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
      // Its probe counts more frames than MPEG audio's, over several arrivals.
      {"DTS moves",
       {.audio_pid = 0x101, .audio = "dca -strict -2"},
       {.audio_pid = 0x102, .start = 3, .audio = "dca -strict -2"},
       "DTS (PID 258",
       "a:0"},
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
        host.PushToEnd(input, block_size);
        EXPECT_TRUE(SameBytes(host.Pin(output).bytes, expected)) << block_size << (simple ? ", believing the PMT" : "");
      }
    }
  }
}

// The core's video time, which a splice cue is placed by, is that of the video that goes on, not of the one left.
TEST(LateStream, OfVideoGivesTheVideoTime) {
  RecordingHost host;
  host.PushToEnd(
      Splice({Make({.audio_pid = 0x101}, 0), Make({.audio_pid = 0x101, .video_pid = 0x110, .start = 3}, 1)}));
  const std::vector<int64_t> times = host.Pin("H264 (PID 272").Times();
  ASSERT_FALSE(times.empty());
  EXPECT_EQ(host.core().GetValue(DMX::ValueId::kVideoTime), times.back());
}

constexpr uint8_t kIdBit = 0x08;  ///< In the second byte of an MPEG audio frame.

/// Flips the ID bit of the first MPEG audio frame on `pid`, as a bit error may: at 48 kHz the frame's length stays as
/// it was.
void FlipFirstId(Bytes& transport, uint16_t pid) {
  for (size_t at = 0; at + 188 <= transport.size(); at += 188) {
    uint8_t* const packet = &transport[at];
    if (PidOf({packet, 188}) != pid || !(packet[1] & 0x40)) continue;
    uint8_t* const pes = packet + 4 + (packet[3] & 0x20 ? 1 + packet[4] : 0);
    pes[9 + pes[8] + 1] ^= kIdBit;
    return;
  }
  ADD_FAILURE() << "no PES packet on PID " << pid;
}

/// A stream that a PMT drops for a segment and lists again.
struct Return {
  const char* name;
  Segment before;
  Segment between;
  Segment after;
  uint16_t pid;
  const char* stream;
  bool same;
  bool hit = false;  ///< Its first frame back has the wrong ID bit.
};

/// The audio of PID 0x101, coded with `first` and then, back after 3 s, with `back`.
Return AudioReturn(const char* name, const char* first, const char* back, bool same, bool hit = false) {
  return {name,         {.audio_pid = 0x101, .audio = first},
          {.start = 3}, {.audio_pid = 0x101, .start = 6, .audio = back},
          0x101,        "a:0",
          same,         hit};
}

// A PMT that drops a stream and lists it again later, as a service that leaves out its second language between
// programmes: the stream goes on in its output, which the host may have connected, and no second output is made. A
// stream that comes back in another format gets an output of its own, which describes it, and the first keeps its own.
// A bit error in the first frame that comes back makes no other format.
TEST(LateStream, ThatAPmtDropsAndListsAgainGoesOnInItsOutputIfItsFormatIsTheSame) {
  const Return cases[] = {
      AudioReturn("MP2", "mp2", "mp2", true),
      AudioReturn("MP2 comes back with a bit error in its first ID bit", "mp2", "mp2", true, true),
      AudioReturn("AC-3 comes back as E-AC-3", "ac3", "eac3", false),
      AudioReturn("MP2 comes back at 44.1 kHz", "mp2", "mp2 -ar 44100", false),
      AudioReturn("MP2 comes back in mono", "mp2", "mp2 -ac 1", false),
      {"H.264 comes back in another size",
       {.audio_pid = 0x101},
       {.audio_pid = 0x101, .video_pid = 0x110, .start = 3},
       {.audio_pid = 0x101, .start = 6, .video = "libx264 -preset ultrafast -s 352x288"},
       kVideoPid,
       "v:0",
       false},
  };
  for (const auto& [name, before, between, after, pid, stream, same, hit] : cases) {
    SCOPED_TRACE(name);
    const std::string first = Make(before, 0);
    const std::string third = Make(after, 2);
    Bytes back = ReadFile(third);
    Bytes back_stream = StreamBytes(third, stream);
    if (hit) {
      FlipFirstId(back, pid);
      back_stream.at(1) ^= kIdBit;
    }
    const Bytes input = Join({ReadFile(first), ReadFile(Make(between, 1)), back});
    // Of each output of the PID, in the order made.
    const std::vector<Bytes> expected = same ? std::vector<Bytes>{Join({StreamBytes(first, stream), back_stream})}
                                             : std::vector<Bytes>{StreamBytes(first, stream), back_stream};
    for (const size_t block_size : {1'316, 65'536}) {
      SCOPED_TRACE(block_size);
      RecordingHost host;
      host.PushToEnd(input, block_size);
      std::vector<const RecordingPin*> outputs;
      for (const RecordingPin& pin : host.pins) {
        if (pin.id.pid == pid) outputs.push_back(&pin);
      }
      EXPECT_EQ(outputs.size(), expected.size());
      for (size_t i = 0; i < std::min(outputs.size(), expected.size()); ++i) {
        EXPECT_TRUE(SameBytes(outputs[i]->bytes, expected[i])) << i;
      }
    }
  }
}

/// The segment with its audio, on PID `first`, on the PID of each of `moves` from its time on (in seconds of the
/// segment's clock): each move is announced by the next version of the PMT, `pmt_lag` seconds later, and the PES
/// packet that begins next is the first on the new PID, as a multiplexer that does not wait for its PMT sends it. A
/// PID of 0 is none: the audio is left out then. From `video_move` on, if not 0, the video and its PCR go to 0x110 for
/// good, announced `pmt_lag` seconds later as well. The PMT lists `also` after them.
/// The seconds of the packet's PCR since `first_pcr`, which the first PCR sets, and which another programme's PCR may
/// precede; none if it carries none.
std::optional<double> SecondsOf(const Bytes& packet, std::optional<uint64_t>& first_pcr) {
  if (!(packet[3] & 0x20 && packet[4] >= 7 && packet[5] & 0x10)) return std::nullopt;
  // The 33 bits of program_clock_reference_base (ISO/IEC 13818-1, 2.4.3.5).
  const uint64_t pcr = uint64_t{packet[6]} << 25 | uint64_t{packet[7]} << 17 | uint64_t{packet[8]} << 9 |
                       uint64_t{packet[9]} << 1 | packet[10] >> 7;
  if (!first_pcr) first_pcr = pcr;
  return static_cast<double>(static_cast<int64_t>(pcr - *first_pcr)) / 90'000;
}

Bytes Moved(const std::string& path, const std::vector<std::pair<double, uint16_t>>& moves, double pmt_lag = 0,
            uint16_t first = 0x101, double video_move = 0, const std::vector<PmtElement>& also = {}) {
  Bytes moved;
  std::optional<uint64_t> first_pcr;
  size_t phase = 0, pmt_phase = 0, audio_phase = 0;
  double time = 0;
  bool video_moved = false;
  const auto audio_pid = [&](size_t at) { return at == 0 ? first : moves[at - 1].second; };
  const Bytes bytes = ReadFile(path);
  for (size_t at = 0; at + SPL_TS::kPacketSize <= bytes.size(); at += SPL_TS::kPacketSize) {
    Bytes packet(bytes.begin() + static_cast<ptrdiff_t>(at),
                 bytes.begin() + static_cast<ptrdiff_t>(at + SPL_TS::kPacketSize));
    const uint16_t pid = PidOf(packet);
    time = SecondsOf(packet, first_pcr).value_or(time);
    while (phase < moves.size() && time >= moves[phase].first) ++phase;
    while (pmt_phase < moves.size() && time >= moves[pmt_phase].first + pmt_lag) ++pmt_phase;
    if (pid == kPmtPid) {
      const bool video_listed_moved = video_move > 0 && time >= video_move + pmt_lag;
      const uint16_t video_pid = video_listed_moved ? 0x110 : kVideoPid;
      std::vector<PmtElement> elements = {{0x1B, video_pid}};
      if (audio_pid(pmt_phase)) elements.push_back({0x03, audio_pid(pmt_phase)});
      elements.insert(elements.end(), also.begin(), also.end());
      Bytes section{0};  // pointer_field
      Append(section, Pmt(1, video_pid, elements, static_cast<uint8_t>(pmt_phase + (video_listed_moved ? 16 : 0))));
      const auto continuity = static_cast<uint8_t>(packet[3] & 0x0F);
      packet = Packet({.pid = kPmtPid, .continuity = continuity, .unit_start = true}, section);
    } else if (pid == 0x101) {
      if (packet[1] & 0x40) audio_phase = phase;
      const uint16_t to = audio_pid(audio_phase);
      if (!to) continue;
      packet[1] = static_cast<uint8_t>((packet[1] & 0xE0) | to >> 8);
      packet[2] = static_cast<uint8_t>(to);
    } else if (pid == kVideoPid && video_move > 0) {
      if (packet[1] & 0x40) video_moved = time >= video_move;
      if (video_moved) packet[2] = 0x10;
    }
    Append(moved, packet);
  }
  return moved;
}

// A multiplexer that moves the audio to another PID and back may send it on its first PID again a little before the
// PMT that lists it there. When the start-up takes that PMT's place, what the stream's output gets must not depend on
// where the input was cut: each PES packet that comes back goes on whole in the output it had.
TEST(LateStream, ThatMovesBackJustBeforeItsPmtAtTheEndOfTheStartUpGoesOnWhole) {
  const std::string path = Make({.audio_pid = 0x101, .duration = "2"}, 0);
  for (int back = 200; back <= 500; back += 20) {  // ms
    const Bytes input = Moved(path, {{0.1, 0x102}, {back / 1'000.0, 0x101}});
    const Bytes expected = StreamBytes(Store("moved.ts", input), "i:0x101");
    for (const size_t block_size : {188, 1'316, 65'536}) {
      SCOPED_TRACE(testing::Message() << "back after " << back << " ms, blocks of " << block_size);
      RecordingHost host;
      host.PushToEnd(input, block_size);
      EXPECT_TRUE(SameBytes(host.Pin("Audio (PID 257").bytes, expected));
    }
  }
}

/// Adds `offset` to the 33-bit PCR base of the first packet with a PCR from `from` seconds on, and of those after it
/// if `all`; the first is marked as a discontinuity if `marked`.
void ShiftPcrs(Bytes& transport, double from, uint64_t offset, bool all, bool marked) {
  std::optional<uint64_t> first_pcr;
  bool shifting = false;
  for (size_t at = 0; at + SPL_TS::kPacketSize <= transport.size(); at += SPL_TS::kPacketSize) {
    uint8_t* const packet = &transport[at];
    const std::optional<double> time = SecondsOf(Bytes(packet, packet + SPL_TS::kPacketSize), first_pcr);
    if (!time || (!shifting && *time < from)) continue;
    if (!shifting && marked) packet[5] |= 0x80;  // discontinuity_indicator
    shifting = true;
    uint64_t base = uint64_t{packet[6]} << 25 | uint64_t{packet[7]} << 17 | uint64_t{packet[8]} << 9 |
                    uint64_t{packet[9]} << 1 | packet[10] >> 7;
    base = (base + offset) & ((uint64_t{1} << 33) - 1);
    packet[6] = static_cast<uint8_t>(base >> 25);
    packet[7] = static_cast<uint8_t>(base >> 17);
    packet[8] = static_cast<uint8_t>(base >> 9);
    packet[9] = static_cast<uint8_t>(base >> 1);
    packet[10] = static_cast<uint8_t>((packet[10] & 0x7F) | (base & 1) << 7);
    if (!all) return;
  }
}

/// Gives the `nth` PES packet on `pid`, counted from 1 from `from` on, another stream_id, as a bit error may.
/// Clears the first byte of the payload behind the header of the PID's first PES packet from `from` on.
void SpoilFirstFrameSync(Bytes& transport, uint16_t pid, size_t from) {
  for (size_t at = from; at + SPL_TS::kPacketSize <= transport.size(); at += SPL_TS::kPacketSize) {
    uint8_t* const packet = &transport[at];
    if (PidOf({packet, SPL_TS::kPacketSize}) != pid || !(packet[1] & 0x40)) continue;
    uint8_t* const pes = packet + 4 + (packet[3] & 0x20 ? 1 + packet[4] : 0);
    pes[9 + pes[8]] = 0;
    return;
  }
  ADD_FAILURE() << "no PES packet on PID " << pid;
}

void SpoilStreamId(Bytes& transport, uint16_t pid, size_t from, int nth) {
  for (size_t at = from; at + SPL_TS::kPacketSize <= transport.size(); at += SPL_TS::kPacketSize) {
    uint8_t* const packet = &transport[at];
    if (PidOf({packet, SPL_TS::kPacketSize}) != pid || !(packet[1] & 0x40) || --nth > 0) continue;
    packet[4 + (packet[3] & 0x20 ? 1 + packet[4] : 0) + 3] ^= 0x08;
    return;
  }
  ADD_FAILURE() << "too few PES packets on PID " << pid;
}

// A multiplexer may send a stream's first PES packets on its new PID a little before the PMT that lists it there: once
// the start-up is over, they reach the stream's output whole, ahead of those that follow, as ffmpeg reads the PID. So
// do those of a stream that moves back to a PID that it has left, and of one that is added. A PCR damaged or
// discontinuous meanwhile does not make them older, nor a bit error in the stream_id of one of them another stream.
TEST(LateStream, WhosePesPacketsComeBeforeItsPmtGetsThemWhole) {
  constexpr double kPmtLag = 0.1;  // seconds
  constexpr uint64_t kTwentySeconds = 20 * 90'000;
  const std::string path = Make({.audio_pid = 0x101}, 0);
  enum class Damage : uint8_t {
    kNone,
    kPcrBit32,
    kTwoPcrsOn,
    kClockBack,
    kClockForward,
    kSecondStreamId,
    kLastStreamId
  };
  const struct {
    const char* name;
    std::vector<std::pair<double, uint16_t>> moves;
    uint16_t first;
    std::vector<uint16_t> outputs;  ///< The PIDs whose outputs are compared.
    Damage damage = Damage::kNone;  ///< Between the move and its PMT.
    double pmt_lag = kPmtLag;       ///< Seconds.
  } cases[] = {
      {"moved", {{1.2, 0x102}}, 0x101, {0x101, 0x102}},
      {"moved back", {{1.2, 0x102}, {2.2, 0x101}}, 0x101, {0x101, 0x102}},
      {"added", {{1.2, 0x102}}, 0, {0x102}},
      {"moved, a PCR's top bit flipped", {{1.2, 0x102}}, 0x101, {0x102}, Damage::kPcrBit32},
      // Each a third of a second on, which a clock that follows them would add up beyond a second.
      {"moved, two PCRs spoilt a third of a second on", {{1.2, 0x102}}, 0x101, {0x102}, Damage::kTwoPcrsOn, 0.5},
      {"moved, the clock back 20 s", {{1.2, 0x102}}, 0x101, {0x102}, Damage::kClockBack},
      {"moved, the clock on 20 s", {{1.2, 0x102}}, 0x101, {0x102}, Damage::kClockForward},
      {"moved, the second stream_id spoilt", {{1.2, 0x102}}, 0x101, {0x102}, Damage::kSecondStreamId, 0.4},
      {"moved, the last stream_id spoilt", {{1.2, 0x102}}, 0x101, {0x102}, Damage::kLastStreamId, 0.4},
  };
  for (const auto& [name, moves, first, outputs, damage, pmt_lag] : cases) {
    Bytes input = Moved(path, moves, pmt_lag, first);
    const double between = moves[0].first + pmt_lag / 2;
    if (damage == Damage::kPcrBit32) ShiftPcrs(input, between, uint64_t{1} << 32, false, false);
    if (damage == Damage::kTwoPcrsOn) {
      // The later first, which the earlier one's shift would otherwise reach.
      for (const double at : {0.3, 0.15}) ShiftPcrs(input, moves[0].first + at, uint64_t{1} << 15, false, false);
    }
    if (damage == Damage::kClockBack) ShiftPcrs(input, between, (uint64_t{1} << 33) - kTwentySeconds, true, true);
    if (damage == Damage::kClockForward) ShiftPcrs(input, between, kTwentySeconds, true, true);
    if (damage == Damage::kSecondStreamId || damage == Damage::kLastStreamId) {
      // The PES packets on 0x102 ahead of the PMT that lists it.
      size_t moved_at = 0;
      while (PidOf(ByteSpan(input).subspan(moved_at)) != 0x102) moved_at += SPL_TS::kPacketSize;
      size_t listed_at = moved_at, ahead = 0;
      const auto version = [&input](size_t at) {  // version_number, 0 until the move
        const uint8_t* const packet = &input[at];
        return packet[4 + (packet[3] & 0x20 ? 1 + packet[4] : 0) + 6] >> 1 & 0x1F;
      };
      while (PidOf(ByteSpan(input).subspan(listed_at)) != kPmtPid || version(listed_at) == 0) {
        if (PidOf(ByteSpan(input).subspan(listed_at)) == 0x102 && input[listed_at + 1] & 0x40) ++ahead;
        listed_at += SPL_TS::kPacketSize;
      }
      ASSERT_GE(ahead, 3u) << name;
      SpoilStreamId(input, 0x102, moved_at, damage == Damage::kSecondStreamId ? 2 : static_cast<int>(ahead));
    }
    const std::string stored = Store("moved.ts", input);
    std::map<uint16_t, Bytes> expected;
    for (const uint16_t pid : outputs) expected[pid] = StreamBytes(stored, "i:" + std::to_string(pid));
    for (const size_t block_size : {188, 1'316, 65'536}) {
      SCOPED_TRACE(testing::Message() << name << ", blocks of " << block_size);
      RecordingHost host;
      host.PushToEnd(input, block_size);
      for (const auto& [pid, bytes] : expected) {
        EXPECT_TRUE(SameBytes(host.Pin("Audio (PID " + std::to_string(pid)).bytes, bytes)) << pid;
      }
    }
  }
}

/// The transport stream with `programmes` more programmes, each of a PID of its own that carries only PCRs, which
/// its PMT names as PCR_PID. The PCRs of each come 10 to 40 ms apart, as ETSI TR 101 290, 5.2.2 allows, unevenly as
/// a multiplex of many programmes sends them; each is sent ahead of the first PCR of the input that it does not
/// follow. The PAT lists them all, and their PMTs follow each of the input's.
Bytes AmongProgrammes(const Bytes& transport, uint16_t programmes) {
  constexpr uint16_t kFirstPmtPid = 0x1100, kFirstPcrPid = 0x200;
  std::map<uint16_t, uint16_t> pat = {{1, kPmtPid}};
  for (uint16_t k = 0; k < programmes; ++k) pat[static_cast<uint16_t>(2 + k)] = kFirstPmtPid + k;
  std::mt19937 random(1);
  const auto spacing = [&random] { return 900 + random() % 2'701; };  // in 90 kHz
  std::vector<uint64_t> next(programmes);
  std::map<uint16_t, uint8_t> continuity;
  const auto section = [&](uint16_t pid, const Bytes& table) {
    Bytes payload{0};  // pointer_field
    Append(payload, table);
    return Packet({.pid = pid, .continuity = static_cast<uint8_t>(continuity[pid]++ & 0x0F), .unit_start = true},
                  payload);
  };
  Bytes with;
  bool started = false;
  for (size_t at = 0; at + SPL_TS::kPacketSize <= transport.size(); at += SPL_TS::kPacketSize) {
    const Bytes packet(transport.begin() + static_cast<ptrdiff_t>(at),
                       transport.begin() + static_cast<ptrdiff_t>(at + SPL_TS::kPacketSize));
    const uint16_t pid = PidOf(packet);
    if (packet[3] & 0x20 && packet[4] >= 7 && packet[5] & 0x10) {
      const uint64_t pcr = uint64_t{packet[6]} << 25 | uint64_t{packet[7]} << 17 | uint64_t{packet[8]} << 9 |
                           uint64_t{packet[9]} << 1 | packet[10] >> 7;
      if (!started) {
        for (uint64_t& first : next) first = pcr + spacing();
        started = true;
      }
      // In the order of their values.
      for (;;) {
        const auto earliest = std::ranges::min_element(next);
        if (earliest == next.end() || *earliest > pcr) break;
        const auto k = static_cast<uint16_t>(earliest - next.begin());
        Append(with, Packet({.pid = static_cast<uint16_t>(kFirstPcrPid + k), .pcr = *earliest * 300}, {}));
        *earliest += spacing();
      }
    }
    if (pid == 0) {
      Append(with, section(0, Pat(pat)));
      continue;
    }
    Append(with, packet);
    if (pid != kPmtPid) continue;
    for (uint16_t k = 0; k < programmes; ++k) {
      const auto pcr_pid = static_cast<uint16_t>(kFirstPcrPid + k);
      Append(with, section(kFirstPmtPid + k, Pmt(static_cast<uint16_t>(2 + k), pcr_pid, {{0x06, pcr_pid}})));
    }
  }
  return with;
}

// In a multiplex of many programmes, each with a PCR_PID of its own, the PES packets that a moved stream sends on its
// new PID less than a second ahead of the PMT that lists it there still reach its output whole: the clock that ages
// them runs as fast as the programmes' PCRs, however unevenly these come.
TEST(LateStream, AmongProgrammesWhosePcrsComeUnevenlyGetsThePesPacketsSentAheadOfItsPmt) {
  const std::string path = Make({.audio_pid = 0x101, .duration = "5"}, 0);
  for (const double pmt_lag : {0.7, 0.8}) {
    const Bytes input = AmongProgrammes(Moved(path, {{2.0, 0x102}}, pmt_lag), 10);
    const Bytes expected = StreamBytes(Store("among.ts", input), "i:0x102");
    for (const size_t block_size : {1'316, 65'536}) {
      SCOPED_TRACE(testing::Message() << "the PMT " << pmt_lag << " s late, blocks of " << block_size);
      RecordingHost host;
      host.PushToEnd(input, block_size);
      EXPECT_TRUE(SameBytes(host.Pin("Audio (PID 258").bytes, expected));
    }
  }
}

/// A copy of the first packet with a PCR, its payload left out, on a PID that a bit error made, ahead of it.
Bytes WithStrayPcr(const Bytes& transport) {
  Bytes with = transport;
  std::optional<uint64_t> first_pcr;
  for (size_t at = 0; at + SPL_TS::kPacketSize <= with.size(); at += SPL_TS::kPacketSize) {
    const Bytes packet(with.begin() + static_cast<ptrdiff_t>(at),
                       with.begin() + static_cast<ptrdiff_t>(at + SPL_TS::kPacketSize));
    if (!SecondsOf(packet, first_pcr)) continue;
    Bytes stray = packet;
    stray[2] ^= 0x08;
    stray[3] = static_cast<uint8_t>((stray[3] & 0xCF) | 0x20);  // adaptation field only
    std::fill(stray.begin() + 5 + stray[4], stray.end(), 0xFF);
    stray[4] = SPL_TS::kPacketSize - 5;
    with.insert(with.begin() + static_cast<ptrdiff_t>(at), stray.begin(), stray.end());
    return with;
  }
  ADD_FAILURE() << "no PCR";
  return with;
}

/// In pushes of `block_size`, what the last pin whose name begins with `prefix` gets, where a stream that comes back
/// gets a pin of its own; nothing without such a pin.
std::optional<Bytes> LastPinBytes(const Bytes& input, size_t block_size, std::string_view prefix) {
  RecordingHost host;
  host.pins_taken_back = false;
  host.PushToEnd(input, block_size);
  const auto last = std::ranges::find_if(host.pins.rbegin(), host.pins.rend(),
                                         [&](const RecordingPin& pin) { return pin.name.starts_with(prefix); });
  if (last == host.pins.rend()) return std::nullopt;
  return last->bytes;
}

/// The last output of 0x101 is ffmpeg's copy of the PID from its return on.
void ExpectNoneOfTheFormerPackets(const Bytes& input) {
  // ffmpeg's copy of the PID from its return on: what follows its copy of the PID's packets before the last of 0x102.
  size_t last_of_moved = 0;
  for (size_t at = 0; at + SPL_TS::kPacketSize <= input.size(); at += SPL_TS::kPacketSize) {
    if (PidOf(ByteSpan(input).subspan(at)) == 0x102) last_of_moved = at;
  }
  Bytes before = input;
  for (size_t at = last_of_moved; at + SPL_TS::kPacketSize <= before.size(); at += SPL_TS::kPacketSize) {
    if (PidOf(ByteSpan(before).subspan(at)) != 0x101) continue;
    before[at + 1] = 0x1F;
    before[at + 2] = 0xFF;
  }
  const Bytes all = StreamBytes(Store("moved.ts", input), "i:257");
  const size_t earlier = StreamBytes(Store("before.ts", before), "i:257").size();
  ASSERT_LT(earlier, all.size());
  const Bytes expected(all.begin() + static_cast<ptrdiff_t>(earlier), all.end());
  for (const size_t block_size : {188, 1'316, 65'536}) {
    SCOPED_TRACE(testing::Message() << "blocks of " << block_size);
    const std::optional<Bytes> got = LastPinBytes(input, block_size, "Audio (PID 257");
    ASSERT_TRUE(got);
    EXPECT_TRUE(SameBytes(*got, expected));
  }
}

/// Video on 0x100 and audio on 0x101 and 0x103 in programme 1, whose PCR_PID is the video's, and the audio on 0x103 in
/// programme 2 too, which ffmpeg gives its PCRs.
std::string MakeWithASharedStream() {
  return Ffmpeg("shared.ts",
                "-f lavfi -i testsrc2=s=176x144:r=25 -f lavfi -i sine=r=48000 -t 6 -map 0 -map 1 -map 1 -c:v libx264 "
                "-preset ultrafast -g 25 -c:a mp2 -streamid 0:256 -streamid 1:257 -streamid 2:259 "
                "-program program_num=1:st=0:st=1:st=2 -program program_num=2:st=2 -f mpegts");
}

/// Without the packets of `pid` from `from` seconds of the clock on.
Bytes EndedAt(const Bytes& transport, uint16_t pid, double from) {
  Bytes kept;
  std::optional<uint64_t> first_pcr;
  double time = 0;
  for (size_t at = 0; at + SPL_TS::kPacketSize <= transport.size(); at += SPL_TS::kPacketSize) {
    const Bytes packet(transport.begin() + static_cast<ptrdiff_t>(at),
                       transport.begin() + static_cast<ptrdiff_t>(at + SPL_TS::kPacketSize));
    time = SecondsOf(packet, first_pcr).value_or(time);
    if (PidOf(packet) != pid || time < from) Append(kept, packet);
  }
  return kept;
}

/// The offset of the first packet of the transport at or after `seconds` of its clock, or its size.
size_t OffsetAt(const Bytes& transport, double seconds) {
  std::optional<uint64_t> first_pcr;
  size_t at = 0;
  for (; at + SPL_TS::kPacketSize <= transport.size(); at += SPL_TS::kPacketSize) {
    const Bytes packet(transport.begin() + static_cast<ptrdiff_t>(at),
                       transport.begin() + static_cast<ptrdiff_t>(at + SPL_TS::kPacketSize));
    if (SecondsOf(packet, first_pcr).value_or(0) >= seconds) break;
  }
  return at;
}

// A PID that goes on for a little after the PMT stops listing it, and that a PMT lists again seconds later: the stream
// made then starts with the PID's data of then, not with what it carried before. The clock that tells goes on when the
// PCR moves to another PID, or when the programme's PCR_PID goes quiet while another programme's clock comes on a PID
// that the first lists as a stream of its own; a PCR on a PID that no PMT names for it tells no time.
TEST(LateStream, ListedAgainLongAfterItsLastPacketsGetsNoneOfThem) {
  const std::string path = Make({.audio_pid = 0x101, .duration = "6"}, 0);
  const std::string shared = MakeWithASharedStream();
  const struct {
    const char* name;
    double video_move;  ///< Seconds; 0 for none.
    bool stray_pcr;
    double video_end = 0;  ///< Seconds; 0 for none. Of the programme that shares its audio on 0x103.
  } cases[] = {
      {"", 0, false},
      {"the PCR moving with the video", 1.0, false},
      {"a stray PCR ahead of the first", 0, true},
      {"the video ending, another programme's PCRs on a stream of this one", 0, false, 1.0},
  };
  for (const auto& [name, video_move, stray_pcr, video_end] : cases) {
    SCOPED_TRACE(name);
    const std::vector<std::pair<double, uint16_t>> moves = {{1.2, 0x102}, {4.2, 0x101}};
    const Bytes moved = video_end > 0
                            ? EndedAt(Moved(shared, moves, -0.2, 0x101, 0, {{0x03, 0x103}}), kVideoPid, video_end)
                            : Moved(path, moves, /*pmt_lag=*/-0.2, 0x101, video_move);
    ExpectNoneOfTheFormerPackets(stray_pcr ? WithStrayPcr(moved) : moved);
  }
}

// A PMT stops listing the MP2 on 0x101, whose last frames still come there; then another stream takes the PID and a
// PMT lists it: AC-3, or MP2 of another tone under the same stream_id, as ffmpeg writes every MP2 track, which the
// PID's continuity counter tells apart. Its output starts with it, not with the MP2 that the PID carried before.
TEST(LateStream, ListedAgainAsAnotherStreamGetsNoneOfTheFormerOnesPackets) {
  const struct {
    const char* name;
    const char* codec;
    uint8_t stream_type;
    const char* pin;
    uint16_t sync;  ///< The first 16 bits of a frame, under `sync_mask`.
    uint16_t sync_mask;
    uint8_t counter_step;  ///< Added to the continuity_counter of the new stream, whose own may meet the MP2's.
  } cases[] = {
      // syncword (ETSI TS 102 366, 4.4.1.1)
      {"AC-3", "ac3", 0x81, "AC3 (PID 257", 0x0B77, 0xFFFF, 0},
      // syncword (ISO/IEC 11172-3, 2.4.2.3)
      {"MP2", "mp2", 0x03, "Audio (PID 257", 0xFFF0, 0xFFF0, 8},
  };
  constexpr double kDrop = 2.0, kSwitch = 2.5, kListed = 2.6;  // seconds
  for (const auto& [name, codec, stream_type, pin, sync, sync_mask, counter_step] : cases) {
    SCOPED_TRACE(name);
    const std::string source = Ffmpeg(
        "two.ts", std::string("-f lavfi -i testsrc2=s=176x144:r=25 -f lavfi -i sine=r=48000 -f lavfi -i "
                              "sine=f=880:r=48000 -ac 2 -t 4 -map 0 -map 1 -map 2 -c:v libx264 -preset ultrafast -g 25 "
                              "-streamid 0:256 -c:a:0 mp2 -streamid 1:257 -c:a:1 ") +
                      codec + " -streamid 2:258 -f mpegts");
    const Bytes bytes = ReadFile(source);
    Bytes input;
    std::optional<uint64_t> first_pcr;
    double time = 0;
    bool mp2_on = true, other_on = false;
    for (size_t at = 0; at + SPL_TS::kPacketSize <= bytes.size(); at += SPL_TS::kPacketSize) {
      Bytes packet(bytes.begin() + static_cast<ptrdiff_t>(at),
                   bytes.begin() + static_cast<ptrdiff_t>(at + SPL_TS::kPacketSize));
      const uint16_t pid = PidOf(packet);
      time = SecondsOf(packet, first_pcr).value_or(time);
      const bool unit_start = packet[1] & 0x40;
      if (pid == kPmtPid) {
        std::vector<PmtElement> elements = {{0x1B, kVideoPid}};
        if (time < kDrop) elements.push_back({0x03, 0x101});
        if (time >= kListed) elements.push_back({stream_type, 0x101});
        const uint8_t version = time < kDrop ? 0 : time < kListed ? 1 : 2;
        Bytes section{0};  // pointer_field
        Append(section, Pmt(1, kVideoPid, elements, version));
        packet =
            Packet({.pid = kPmtPid, .continuity = static_cast<uint8_t>(packet[3] & 0x0F), .unit_start = true}, section);
      } else if (pid == 0x101) {
        if (unit_start) mp2_on = time < kSwitch;
        if (!mp2_on) continue;
      } else if (pid == 0x102) {
        if (unit_start) other_on = time >= kSwitch;
        if (!other_on) continue;
        packet[2] = 0x01;  // onto 0x101, whose MP2 has stopped
        packet[3] = static_cast<uint8_t>((packet[3] & 0xF0) | ((packet[3] + counter_step) & 0x0F));
      }
      Append(input, packet);
    }
    const Bytes other = StreamBytes(source, "i:258");
    for (const size_t block_size : {188, 1'316, 65'536}) {
      SCOPED_TRACE(testing::Message() << "blocks of " << block_size);
      const std::optional<Bytes> last = LastPinBytes(input, block_size, pin);
      ASSERT_TRUE(last);
      const Bytes& got = *last;
      ASSERT_GE(got.size(), 2u);
      EXPECT_EQ((got[0] << 8 | got[1]) & sync_mask, sync);
      ASSERT_LE(got.size(), other.size());
      EXPECT_TRUE(SameBytes(got, Bytes(other.end() - static_cast<ptrdiff_t>(got.size()), other.end())));
    }
  }
}

// A PMT that changes the stream_type of a PID that it goes on listing: the PID carries another stream from then on,
// which gets an output of its own type.
TEST(LateStream, OfAnotherTypeOnAListedPidGetsItsOwnOutput) {
  const struct {
    const char* codec;
    std::string output;
  } cases[] = {{"aac", "AAC (PID 257"}, {"ac3", "AC3 (PID 257"}};
  const std::string first = Make({.audio_pid = 0x101}, 0);
  for (const auto& [codec, output] : cases) {
    SCOPED_TRACE(codec);
    const std::string second = Ffmpeg(
        "second.ts", std::string("-f lavfi -i testsrc2=s=176x144:r=25 -f lavfi -i sine=r=48000 -ac 2 -t 3 -map 0 "
                                 "-map 1 -c:a ") +
                         codec +
                         " -streamid 1:257 -c:v libx264 -preset ultrafast -g 25 -streamid 0:256 -tables_version 1 "
                         "-output_ts_offset 3 -f mpegts");
    RecordingHost host;
    host.PushToEnd(Splice({first, second}), 1'316);
    EXPECT_TRUE(SameBytes(host.Pin("Audio (PID 257").bytes, StreamBytes(first, "a:0")));
    EXPECT_TRUE(SameBytes(host.Pin(output).bytes, StreamBytes(second, "a:0")));
  }
}

/// The packets of `pid` each `by` packets later, as when a multiplexer sends the PMTs of its programmes at times of
/// their own.
Bytes Delayed(ByteSpan transport, uint16_t pid, size_t by) {
  Bytes delayed;
  std::vector<std::pair<size_t, ByteSpan>> waiting;  // the index of the packet that each follows
  size_t index = 0;
  for (size_t at = 0; at + SPL_TS::kPacketSize <= transport.size(); at += SPL_TS::kPacketSize) {
    const ByteSpan packet = transport.subspan(at, SPL_TS::kPacketSize);
    if (PidOf(packet) == pid) {
      waiting.emplace_back(index + by, packet);
      continue;
    }
    Append(delayed, packet);
    for (; !waiting.empty() && waiting.front().first <= index; waiting.erase(waiting.begin())) {
      Append(delayed, waiting.front().second);
    }
    ++index;
  }
  for (const auto& [after, packet] : waiting) Append(delayed, packet);
  return delayed;
}

// The same in the start-up, where the change comes before or after the start-up ends, by where the input was cut: the
// stream of the first type keeps its data and no more, and the new type's stream gets all of its own from its first
// frame. So too where a PMT version between the two leaves the PID out while the first stream is kept for its data,
// also when the new type's data come ahead of the PMT that lists it, as a multiplexer sends them.
TEST(LateStream, OfAnotherTypeOnAListedPidInTheStartUpGetsItsOwnOutput) {
  const struct {
    const char* codec;
    const char* output;
  } codecs[] = {{"aac", "AAC (PID 257"}, {"ac3", "AC3 (PID 257"}};
  Multiplex left_out;
  left_out.AddSection(kPmtPid, Pmt(1, kVideoPid, {{0x1B, kVideoPid}}, 1));
  for (const int change : {100, 200, 300, 500}) {  // ms
    const std::string duration = std::to_string(change / 1'000.0);
    const std::string first = Make({.audio_pid = 0x101, .duration = duration.c_str()}, 0);
    for (const auto& [codec, output] : codecs) {
      const std::string second = Make({.audio_pid = 0x101, .start = change / 1'000.0, .audio = codec}, 2);
      const struct {
        const char* between;
        Bytes input;
      } joins[] = {
          {"", Splice({first, second})},
          {", left out between", Join({ReadFile(first), left_out.bytes(), ReadFile(second)})},
          {", left out between and its data ahead of its PMT",
           Join({ReadFile(first), left_out.bytes(), Delayed(ReadFile(second), kPmtPid, 80)})},
      };
      for (const auto& [between, input] : joins) {
        const std::pair<const char*, Bytes> expected[] = {{"Audio (PID 257", StreamBytes(first, "a:0")},
                                                          {output, StreamBytes(second, "a:0")}};
        for (const size_t block_size : {188, 1'316, 65'536}) {
          SCOPED_TRACE(testing::Message()
                       << codec << " from " << change << " ms on" << between << ", blocks of " << block_size);
          RecordingHost host;
          host.PushToEnd(input, block_size);
          EXPECT_EQ(std::ranges::count(host.pins, 0x101, [](const RecordingPin& pin) { return pin.id.pid; }), 2)
              << testing::PrintToString(host.PinNames());
          for (const auto& [name, bytes] : expected) {
            const auto pin =
                std::ranges::find_if(host.pins, [&](const RecordingPin& pin) { return pin.name.starts_with(name); });
            if (pin == host.pins.end()) {
              ADD_FAILURE() << "no output " << name;
              continue;
            }
            EXPECT_TRUE(SameBytes(pin->bytes, bytes)) << name;
          }
        }
      }
    }
  }
}

// A host that takes back the pins of a PID that the start-up saw retyped, while the stream of the new type still
// feeds its own: what comes for them goes nowhere, and the other outputs go on as they would have.
TEST(LateStream, OfAnotherTypeOnAListedPidInTheStartUpGoesOnWithoutThePinsThatTheHostTakesBack) {
  const std::string first = Make({.audio_pid = 0x101, .duration = "0.1"}, 0);
  const std::string second = Make({.audio_pid = 0x101, .start = 0.1, .audio = "aac"}, 2);
  const Bytes input = Splice({first, second});
  const size_t half = input.size() / 2 / SPL_TS::kPacketSize * SPL_TS::kPacketSize;
  RecordingHost whole;
  whole.PushToEnd(input);
  RecordingHost host;
  host.Push(ByteSpan(input).first(half));
  RecordingPin& aac = host.Pin("AAC (PID 257");
  const size_t taken = aac.bytes.size();
  ASSERT_GT(taken, 0u);
  for (RecordingPin* const pin : {&aac, &host.Pin("Audio (PID 257")}) host.core().DetachPin(pin);
  host.Push(ByteSpan(input).subspan(half));
  host.Finish();
  EXPECT_EQ(aac.bytes.size(), taken);
  EXPECT_TRUE(SameBytes(host.Pin("H264").bytes, whole.Pin("H264").bytes));
}

/// The segment with its PMT listing the audio of PID 0x101 as `stream_type`, in version `version`, from `from` seconds
/// of its clock on, while the audio itself goes on as it was.
Bytes Retyped(const std::string& path, double from, uint8_t stream_type, uint8_t version) {
  Bytes retyped;
  std::optional<uint64_t> first_pcr;
  bool after = false;
  const Bytes bytes = ReadFile(path);
  for (size_t at = 0; at + SPL_TS::kPacketSize <= bytes.size(); at += SPL_TS::kPacketSize) {
    Bytes packet(bytes.begin() + static_cast<ptrdiff_t>(at),
                 bytes.begin() + static_cast<ptrdiff_t>(at + SPL_TS::kPacketSize));
    if (const std::optional<double> time = SecondsOf(packet, first_pcr)) after = after || *time >= from;
    if (after && PidOf(packet) == kPmtPid) {
      Bytes section{0};  // pointer_field
      Append(section, Pmt(1, kVideoPid, {{0x1B, kVideoPid}, {stream_type, 0x101}}, version));
      packet =
          Packet({.pid = kPmtPid, .continuity = static_cast<uint8_t>(packet[3] & 0x0F), .unit_start = true}, section);
    }
    Append(retyped, packet);
  }
  return retyped;
}

// A PMT that gives the PID another codec's stream_type half a second before that codec's frames come, as a
// multiplexer that announces the change ahead of it: the output of the new type begins with its own first frame, and
// none of the frames that came before it under the new type reach it. They reach the former output, which so gets all
// of its stream.
TEST(LateStream, OfAnotherTypeAnnouncedBeforeItsFramesGetsNoneOfTheFormerOnes) {
  const std::string first = Make({.audio_pid = 0x101}, 0);
  const std::string second = Make({.audio_pid = 0x101, .start = 3, .audio = "ac3"}, 1);
  const Bytes input = Join({Retyped(first, 2.5, 0x81, 1), ReadFile(second)});
  const Bytes before = StreamBytes(first, "a:0");
  for (const size_t block_size : {188, 65'536}) {
    SCOPED_TRACE(block_size);
    RecordingHost host;
    host.PushToEnd(input, block_size);
    EXPECT_TRUE(SameBytes(host.Pin("AC3 (PID 257").bytes, StreamBytes(second, "a:0")));
    EXPECT_TRUE(SameBytes(host.Pin("Audio (PID 257").bytes, before));
  }
}

// The same, with a PES packet of the former frames that come after that PMT spoilt at its start by a bit error, in its
// stream_id or in its first frame's sync word: it and the former frames after it stay with the former output.
TEST(LateStream, OfAnotherTypeAnnouncedBeforeItsFramesKeepsTheFormerOnesPastASpoiltOne) {
  const std::string first = Make({.audio_pid = 0x101}, 0);
  const std::string second = Make({.audio_pid = 0x101, .start = 3, .audio = "ac3"}, 1);
  const Bytes retyped = Retyped(first, 2.5, 0x81, 1);
  size_t from = 0;  // the first packet at 2.7 s of the clock
  std::optional<uint64_t> first_pcr;
  for (; from + SPL_TS::kPacketSize <= retyped.size(); from += SPL_TS::kPacketSize) {
    const Bytes packet(retyped.begin() + static_cast<ptrdiff_t>(from),
                       retyped.begin() + static_cast<ptrdiff_t>(from + SPL_TS::kPacketSize));
    if (SecondsOf(packet, first_pcr).value_or(0) >= 2.7) break;
  }
  const Bytes before = StreamBytes(first, "a:0");
  for (const bool sync_word : {false, true}) {
    Bytes spoilt = retyped;
    if (sync_word) {
      SpoilFirstFrameSync(spoilt, 0x101, from);
    } else {
      SpoilStreamId(spoilt, 0x101, from, 1);
    }
    const Bytes input = Join({spoilt, ReadFile(second)});
    for (const size_t block_size : {188, 65'536}) {
      SCOPED_TRACE(testing::Message() << (sync_word ? "sync word" : "stream_id") << ", blocks of " << block_size);
      RecordingHost host;
      host.PushToEnd(input, block_size);
      EXPECT_TRUE(SameBytes(host.Pin("AC3 (PID 257").bytes, StreamBytes(second, "a:0")));
      const Bytes& audio = host.Pin("Audio (PID 257").bytes;
      ASSERT_EQ(audio.size(), before.size());
      size_t differing = 0;  // the spoilt sync word's byte
      for (size_t at = 0; at < audio.size(); ++at) differing += audio[at] != before[at];
      EXPECT_EQ(differing, sync_word ? 1u : 0u);
    }
  }
}

// A PID whose audio a PMT retypes while its former codec's frames still come, and which a new PAT then names for
// another programme's PMT while the first programme's next PMT drops it: its tables are read from there on, and the
// stream kept for the former frames goes without harm.
TEST(LateStream, KeptForItsFramesOnAPidThatThenCarriesAPmtGoesWithoutHarm) {
  const std::string first = Make({.audio_pid = 0x101}, 0);
  Bytes input = Retyped(first, 2.5, 0x81, 1);
  Multiplex mux;
  for (int repeat = 0; repeat < 3; ++repeat) {
    mux.AddSection(0, Pat({{1, kPmtPid}, {2, 0x101}}, 1))
        .AddSection(kPmtPid, Pmt(1, kVideoPid, {{0x1B, kVideoPid}}, 2))
        .AddSection(0x101, Pmt(2, kVideoPid, {{0x1B, kVideoPid}}));
  }
  Append(input, mux.bytes());
  for (const size_t block_size : {188, 65'536}) {
    SCOPED_TRACE(block_size);
    RecordingHost host;
    host.PushToEnd(input, block_size);
    EXPECT_TRUE(SameBytes(host.Pin("Audio (PID 257").bytes, StreamBytes(first, "a:0")));
  }
}

/// The segments' transport with each PMT replaced by the version that lists the streams playing `lead` seconds later,
/// as a multiplexer that announces each change ahead of it: version n lists `versions[n].second` from
/// `versions[n].first` seconds of the clock on. With more than one programme, the PAT lists as many, numbered from 1,
/// each with its PMT on the PID after the one before's, and each PMT lists the same streams.
Bytes WithPmtsAhead(const Bytes& transport, double lead,
                    const std::vector<std::pair<double, std::vector<PmtElement>>>& versions, uint16_t programmes = 1) {
  Bytes ahead;
  std::optional<uint64_t> first_pcr;
  double time = 0;
  for (size_t at = 0; at + SPL_TS::kPacketSize <= transport.size(); at += SPL_TS::kPacketSize) {
    Bytes packet(transport.begin() + static_cast<ptrdiff_t>(at),
                 transport.begin() + static_cast<ptrdiff_t>(at + SPL_TS::kPacketSize));
    time = SecondsOf(packet, first_pcr).value_or(time);
    if (PidOf(packet) == 0 && programmes > 1) {
      std::map<uint16_t, uint16_t> pat;
      for (uint16_t k = 0; k < programmes; ++k) pat[static_cast<uint16_t>(1 + k)] = static_cast<uint16_t>(kPmtPid + k);
      Bytes section{0};  // pointer_field
      Append(section, Pat(pat));
      packet = Packet({.pid = 0, .continuity = static_cast<uint8_t>(packet[3] & 0x0F), .unit_start = true}, section);
    }
    if (PidOf(packet) == kPmtPid) {
      size_t version = 0;
      while (version + 1 < versions.size() && versions[version + 1].first <= time + lead) ++version;
      for (uint16_t k = 0; k < programmes; ++k) {
        Bytes section{0};  // pointer_field
        Append(section,
               Pmt(static_cast<uint16_t>(1 + k), kVideoPid, versions[version].second, static_cast<uint8_t>(version)));
        Append(ahead, Packet({.pid = static_cast<uint16_t>(kPmtPid + k),
                              .continuity = static_cast<uint8_t>(packet[3] & 0x0F),
                              .unit_start = true},
                             section));
      }
      continue;
    }
    Append(ahead, packet);
  }
  return ahead;
}

/// Of each audio codec that the segments are made with: the stream_type that a PMT gives it, and the name that begins
/// its output's on PID 257.
const std::map<std::string, std::pair<uint8_t, const char*>> kAudioKinds = {{"mp2", {0x03, "Audio (PID 257"}},
                                                                            {"ac3", {0x81, "AC3 (PID 257"}},
                                                                            {"eac3", {0x87, "EAC3 (PID 257"}},
                                                                            {"aac", {0x0F, "AAC (PID 257"}},
                                                                            {"dca -strict -2", {0x82, "DTS (PID 257"}}};

// The frames of a PID's new codec may come a little ahead of the PMT that gives the PID its new stream_type: the
// output of the new type gets them all, from its first frame, as ffmpeg reads its codec's frames, and the former output
// none. Where that PMT comes later than the second for which they are held, or never, or gives the PID the stream_type
// of another codec than theirs, the former output takes them instead, and the new output begins where the former
// ends: nothing is lost. A bit error that makes a PES packet's first frame read as another codec's only holds that
// packet back until the next.
TEST(LateStream, OfAnotherCodecSentAheadOfItsPmtGetsItsFramesFromTheFirst) {
  constexpr double kNever = -1;
  const struct {
    const char* codec;
    const char* other;
    double behind;        ///< Seconds of the PMT behind the other codec's first frames.
    bool whole;           ///< Each output gets exactly its codec's frames.
    bool spoilt = false;  ///< A bit error turns the first codec's frame of a PES packet into an ADTS header.
    uint8_t relabel = 0;  ///< The stream_type that the PMT gives instead of the other codec's, which it mislabels.
  } cases[] = {{"mp2", "ac3", 0.15, true},
               {"mp2", "ac3", 0.5, true},
               {"ac3", "mp2", 0.5, true},
               {"mp2", "dca -strict -2", 0.3, true},
               {"ac3", "eac3", 0.3, true},
               {"mp2", "aac", 0.3, true},
               {"mp2", "ac3", 1.5, false},
               {"mp2", "dca -strict -2", 0.9, false},
               {"mp2", "ac3", kNever, false},
               {"mp2", "ac3", 0.15, true, true},
               {"mp2", "ac3", 0.3, false, false, 0x04}};
  for (const auto& [codec, other, behind, whole, spoilt, relabel] : cases) {
    const std::string first = Make({.audio_pid = 0x101, .audio = codec}, 0);
    const std::string second = Make({.audio_pid = 0x101, .start = 3, .audio = other}, 1);
    Bytes input = Splice({first, second});
    const auto [type, pin] = kAudioKinds.at(codec);
    const auto [other_type, other_pin] = kAudioKinds.at(other);
    const auto listing = [](uint8_t audio) { return std::vector<PmtElement>{{0x1B, kVideoPid}, {audio, 0x101}}; };
    std::vector<std::pair<double, std::vector<PmtElement>>> versions = {{0, listing(type)}};
    if (behind != kNever) versions.push_back({3, listing(relabel ? relabel : other_type)});
    input = WithPmtsAhead(input, -std::max(behind, 0.0), versions);
    Bytes expected = StreamBytes(first, "a:0");
    if (spoilt) {
      // The first frame of the PES packet that follows 2 s of the clock.
      for (size_t at = OffsetAt(input, 2); at + SPL_TS::kPacketSize <= input.size(); at += SPL_TS::kPacketSize) {
        uint8_t* const packet = &input[at];
        if (PidOf({packet, SPL_TS::kPacketSize}) != 0x101 || !(packet[1] & 0x40)) continue;
        uint8_t* const frame = packet + 4 + (packet[3] & 0x20 ? 1 + packet[4] : 0);
        uint8_t& header = frame[9 + frame[8] + 1];
        // The rest of the packet tells where the frame lies in the stream.
        const auto in_es = std::ranges::search(expected, ByteSpan(&frame[9 + frame[8]], packet + SPL_TS::kPacketSize));
        ASSERT_FALSE(in_es.empty());
        expected[static_cast<size_t>(in_es.begin() - expected.begin()) + 1] ^= 0x04;  // layer II to ADTS's 0
        header ^= 0x04;
        break;
      }
    }
    const Bytes theirs = StreamBytes(second, "a:0");
    for (const size_t block_size : {188, 1'316, 65'536}) {
      SCOPED_TRACE(testing::Message() << codec << " to " << other << ", the PMT " << std::lround(behind * 1000)
                                      << " ms behind" << (spoilt ? ", a frame spoilt" : "") << ", blocks of "
                                      << block_size);
      RecordingHost host;
      host.PushToEnd(input, block_size);
      const Bytes& former = host.Pin(pin).bytes;
      if (whole) {
        EXPECT_TRUE(SameBytes(former, expected));
        EXPECT_TRUE(SameBytes(host.Pin(other_pin).bytes, theirs));
        continue;
      }
      // The former output has all of its codec, and then the other's up to where the new output begins.
      ASSERT_GE(former.size(), expected.size());
      EXPECT_TRUE(SameBytes(ByteSpan(former).first(expected.size()), expected));
      Bytes rest(former.begin() + static_cast<ptrdiff_t>(expected.size()), former.end());
      if (behind != kNever && !relabel) Append(rest, host.Pin(other_pin).bytes);
      EXPECT_TRUE(SameBytes(rest, theirs));
    }
  }
}

// The other codec's frames held for a PMT that does not come, on a PID that then goes quiet: the former output has
// them a second or so later, by the clock that the other PIDs carry on, and not only once the PID's next packet or
// the end of the input comes.
TEST(LateStream, OfAnotherCodecHeldForAPmtThatDoesNotComeReachesTheFormerOutputInTime) {
  const std::string first = Make({.audio_pid = 0x101}, 0);
  const std::string second = Make({.audio_pid = 0x101, .start = 3, .audio = "ac3"}, 1);
  const Bytes input =
      EndedAt(WithPmtsAhead(Splice({first, second}), 0, {{0, {{0x1B, kVideoPid}, {0x03, 0x101}}}}), 0x101, 3.3);
  const size_t later = OffsetAt(input, 4.6);
  for (const size_t block_size : {188, 65'536}) {
    SCOPED_TRACE(block_size);
    RecordingHost host;
    host.Push(ByteSpan(input).first(later), block_size);
    const Bytes by_then = host.Pin("Audio (PID 257").bytes;
    host.PushToEnd(ByteSpan(input).subspan(later), block_size);
    EXPECT_GT(by_then.size(), StreamBytes(first, "a:0").size());
    EXPECT_TRUE(SameBytes(by_then, host.Pin("Audio (PID 257").bytes));
  }
}

/// The transport with its latest PMT packet sent again after every `every` packets of `pid`, which falls in the middle
/// of their PES packets. The PMT PID's continuity counter counts on through the copies.
Bytes WithPmtRepeated(const Bytes& transport, uint16_t pid, int every) {
  Bytes repeated;
  Bytes pmt;
  uint8_t continuity = 0;
  const auto add = [&](Bytes packet) {
    if (PidOf(packet) == kPmtPid) packet[3] = static_cast<uint8_t>((packet[3] & 0xF0) | (continuity++ & 0x0F));
    Append(repeated, packet);
  };
  int count = 0;
  for (size_t at = 0; at + SPL_TS::kPacketSize <= transport.size(); at += SPL_TS::kPacketSize) {
    Bytes packet(transport.begin() + static_cast<ptrdiff_t>(at),
                 transport.begin() + static_cast<ptrdiff_t>(at + SPL_TS::kPacketSize));
    if (PidOf(packet) == kPmtPid) pmt = packet;
    add(packet);
    if (PidOf(packet) == pid && ++count % every == 0 && !pmt.empty()) add(pmt);
  }
  return repeated;
}

// A stream_type that the start-up sees change and change back, wherever the start-up ends: the stream of the first
// type goes on in its output when its type comes back, and the other type's stream gets an output of its own. So too
// where each PMT comes ahead of the frames that it lists, and the first frames of each type come under the PMT of
// another: each output gets its own codec's frames, and all of them, whether the changes come in the start-up or
// after it, whether the PMT comes in the middle of a PES packet or between two, and between AC-3 and E-AC-3, which
// share a sync word. A codec that comes for too few frames for its probe to have settled by the start-up's end still
// gets them all.
TEST(LateStream, WhoseTypeChangesAndChangesBackInTheStartUpGoesOnInItsOutput) {
  const struct {
    const char* name;
    double other_from;  ///< Seconds.
    double back_from;
    double lead;  ///< Of each PMT, in seconds.
    bool silent;  ///< A PID listed without data keeps the start-up open over both changes, wherever the input was cut.
    int repeat = 0;  ///< The PMT comes again after every so many packets of the audio.
    const char* codec = "mp2";
    const char* other = "ac3";
  } cases[] = {{"each PMT with its frames", 0.1, 0.2, 0, false},
               {"each PMT 0.3 s ahead of its frames", 0.3, 0.8, 0.3, false},
               {"each PMT 0.3 s ahead of its frames, in the start-up", 0.3, 0.8, 0.3, true},
               {"each PMT 0.5 s ahead of its frames, and again every 3 packets of the audio", 1, 2, 0.5, false, 3},
               {"E-AC-3 and AC-3, each PMT 0.5 s ahead of its frames", 3, 6, 0.5, false, 0, "eac3", "ac3"},
               {"DTS for 0.15 s, in the start-up", 0.15, 0.3, 0, true, 0, "mp2", "dca -strict -2"}};
  for (const auto& [name, other_from, back_from, lead, silent, repeat, codec, other_codec] : cases) {
    const std::string first_length = std::to_string(other_from);
    const std::string other_length = std::to_string(back_from - other_from);
    const std::string first = Make({.audio_pid = 0x101, .duration = first_length.c_str(), .audio = codec}, 0);
    const std::string other =
        Make({.audio_pid = 0x101, .start = other_from, .duration = other_length.c_str(), .audio = other_codec}, 1);
    const std::string back = Make({.audio_pid = 0x101, .start = back_from, .audio = codec}, 2);
    Bytes input = Splice({first, other, back});
    if (repeat > 0) input = WithPmtRepeated(input, 0x101, repeat);
    const auto [type, pin] = kAudioKinds.at(codec);
    const auto [other_type, other_pin] = kAudioKinds.at(other_codec);
    if (lead > 0 || silent) {
      const auto listing = [silent](uint8_t audio) {
        std::vector<PmtElement> elements = {{0x1B, kVideoPid}, {audio, 0x101}};
        if (silent) elements.push_back({0x03, 0x103});
        return elements;
      };
      input = WithPmtsAhead(input, lead,
                            {{0, listing(type)}, {other_from, listing(other_type)}, {back_from, listing(type)}});
    }
    const std::pair<const char*, Bytes> expected[] = {
        {pin, Join({StreamBytes(first, "a:0"), StreamBytes(back, "a:0")})}, {other_pin, StreamBytes(other, "a:0")}};
    for (const size_t block_size : {188, 1'316, 65'536}) {
      SCOPED_TRACE(testing::Message() << name << ", blocks of " << block_size);
      RecordingHost host;
      host.PushToEnd(input, block_size);
      EXPECT_EQ(std::ranges::count(host.pins, 0x101, [](const RecordingPin& pin) { return pin.id.pid; }), 2)
          << testing::PrintToString(host.PinNames());
      for (const auto& [pin, bytes] : expected) EXPECT_TRUE(SameBytes(host.Pin(pin).bytes, bytes)) << pin;
    }
  }
}

// A PID whose PMTs give it each codec's stream_type 0.3 s ahead of its frames: each programme's output of each codec
// gets exactly its frames, as ffmpeg reads them, where two programmes share the PID, and where a codec plays for no
// longer than that lead, so that the next PMT supersedes its stream before any of its frames have come.
TEST(LateStream, WhoseCodecChangesAheadOfItsFramesGoesOnInEachProgrammesOutputs) {
  constexpr const char* kChain[] = {"mp2", "eac3", "dca -strict -2", "mp2", "ac3", "mp2"};
  const struct {
    uint16_t programmes;
    const char* length;  ///< Of each codec's segment after the first, in seconds.
  } cases[] = {{2, "0.6"}, {1, "0.3"}, {2, "0.3"}};
  for (const auto& [programmes, length] : cases) {
    std::vector<std::string> segments;
    std::vector<std::pair<double, std::vector<PmtElement>>> versions;
    std::map<std::string, Bytes> expected;
    double start = 0;
    for (const char* const codec : kChain) {
      const auto [stream_type, pin] = kAudioKinds.at(codec);
      const char* const duration = start == 0 ? "3" : length;
      segments.push_back(Make({.audio_pid = 0x101, .start = start, .duration = duration, .audio = codec},
                              static_cast<int>(segments.size())));
      Append(expected[pin], StreamBytes(segments.back(), "a:0"));
      versions.push_back({start, {{0x1B, kVideoPid}, {stream_type, 0x101}}});
      start += std::stod(duration);
    }
    const Bytes input = WithPmtsAhead(Splice(segments), 0.3, versions, programmes);
    for (const size_t block_size : {188, 65'536}) {
      RecordingHost host;
      host.PushToEnd(input, block_size);
      for (uint16_t programme = 1; programme <= programmes; ++programme) {
        for (const auto& [pin, bytes] : expected) {
          const std::string name = pin + " @ Prog# " + std::to_string(programme);
          SCOPED_TRACE(testing::Message() << name << ", of " << programmes << " programmes, " << length
                                          << " s segments, blocks of " << block_size);
          EXPECT_TRUE(SameBytes(host.Pin(name).bytes, bytes));
        }
      }
    }
  }
}

// A PID that the first PMTs of the start-up list as MPEG audio, before any of its data has come, then leave out,
// and then list as AAC, whose data come only after: the AAC stream gets all of them, from its first frame, wherever
// the input was cut and however much of it the detection buffer holds.
TEST(LateStream, ListedAsAnotherCodecAfterAPmtLeftItOutInTheStartUpGetsAllItsData) {
  const std::string clip = Make({.audio_pid = 0x101, .audio = "aac"}, 3);
  const Bytes expected = StreamBytes(clip, "a:0");
  const struct {
    const char* name;
    std::vector<PmtElement> between;  ///< Besides the video.
  } cases[] = {{"moved to another PID and back", {{0x03, 0x102}}}, {"left out", {}}};
  for (const auto& [name, between] : cases) {
    std::vector<PmtElement> left_out = {{0x1B, kVideoPid}};
    left_out.insert(left_out.end(), between.begin(), between.end());
    Multiplex tables;
    tables.AddSection(0, Pat({{1, kPmtPid}}))
        .AddSection(kPmtPid, Pmt(1, kVideoPid, {{0x1B, kVideoPid}, {0x03, 0x101}}, 0))
        .AddSection(kPmtPid, Pmt(1, kVideoPid, left_out, 1))
        .AddSection(kPmtPid, Pmt(1, kVideoPid, {{0x1B, kVideoPid}, {0x0F, 0x101}}, 2));
    const Bytes input = Join({tables.bytes(), ReadFile(clip)});
    for (const size_t block_size : {188, 1'316, 20'000, 65'536}) {
      SCOPED_TRACE(testing::Message() << name << ", blocks of " << block_size);
      RecordingHost host;
      host.PushToEnd(input, block_size);
      EXPECT_EQ(std::ranges::count(host.pins, 0x101, [](const RecordingPin& pin) { return pin.id.pid; }), 1)
          << testing::PrintToString(host.PinNames());
      EXPECT_TRUE(SameBytes(host.Pin("AAC (PID 257").bytes, expected));
    }
  }
}

// A PMT that calls the PID's MPEG audio AC-3 or E-AC-3 from some point on: the stream that it lists then is probed
// as it comes, and is MPEG audio as before, in the output that it had.
TEST(LateStream, UnderAnotherCodecsStreamTypeIsWhatItCarries) {
  constexpr uint16_t kAudio = 0x101;
  const std::string path = PlainClip("mpegts");
  const Bytes clip = ReadFile(path);
  const Bytes streams = PacketsOf(clip, {kVideoPid, kAudio});
  const Bytes audio = StreamBytes(path, "a:0");
  for (const uint8_t stream_type : {0x81, 0x87}) {
    SCOPED_TRACE(stream_type);
    Multiplex tables;
    tables.AddSection(kPmtPid, Pmt(1, kVideoPid, {{stream_type, kAudio}, {0x02, kVideoPid}}, 1));
    RecordingHost host;
    for (const Bytes& bytes : {clip, tables.bytes(), streams, streams}) host.Push(bytes);
    host.Finish();
    EXPECT_EQ(host.PinNames().size(), 2u) << testing::PrintToString(host.PinNames());
    EXPECT_TRUE(SameBytes(host.Pin("Audio (PID 257").bytes, Join({audio, audio, audio})));
  }
}

// Splice information that a PMT drops and lists again: its sections go on in its output.
TEST(LateStream, OfSpliceInformationThatAPmtDropsAndListsAgainGoesOnInItsOutput) {
  constexpr uint16_t kAudio = 0x101, kSplice = 0x1F0;
  constexpr size_t kFrameSize = 1'152;
  constexpr uint64_t kFrameTicks = 90'000 * 1'152 / 48'000;
  const Bytes frames = ReadFile(Ffmpeg("tone.mp2", "-f lavfi -i sine=r=48000:d=6 -ac 2 -c:a mp2 -b:a 384k -f mp2"));
  const Bytes splice_null = WithCrc(Bytes{0xFC, 0x30, 0x11, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xF0, 0, 0, 0, 0});
  const Bytes cuei = Descriptor(0x05, Bytes{'C', 'U', 'E', 'I'});
  const size_t count = frames.size() / kFrameSize;
  Multiplex mux;
  uint64_t pts = 900'000;
  size_t sent = 0;
  for (size_t i = 0; i < count; ++i) {
    const int phase = static_cast<int>(3 * i / count);  // listed, dropped, listed again
    if (i % 4 == 0) {
      mux.AddSection(0, Pat({{1, kPmtPid}}));
      mux.AddSection(kPmtPid,
                     phase == 1 ? Pmt(1, kAudio, {{0x03, kAudio}}, 1)
                                : Pmt(1, kAudio, {{0x03, kAudio}, {0x86, kSplice}}, static_cast<uint8_t>(phase), cuei));
    }
    if (i % 10 == 0 && phase != 1) {
      mux.AddSection(kSplice, splice_null);
      ++sent;
    }
    mux.AddPes(kAudio, Pes(0xC0, ByteSpan(frames).subspan(i * kFrameSize, kFrameSize), pts), pts * 300);
    pts += kFrameTicks;
  }
  RecordingHost host;
  host.PushToEnd(mux.bytes(), 1'316);
  // The first section after the relisting may come before its PMT.
  EXPECT_GE(host.Pin("~SpliceInfo").units.size(), sent - 1);
  EXPECT_EQ(host.PinNames().size(), 2u);
}

// The PAT moves the PMT to a new PID, and the PMT moves the audio: the old PMT PID may go on with the old PMT for a
// while, as the new PAT spreads, or carry a stream after it.
TEST(LateStream, OfAPmtThatMovesToANewPidGetsItsOutput) {
  const Bytes first = ReadFile(Make({.audio_pid = 0x101}, 0));
  Bytes old_pmt;
  ForEachChunk(first, SPL_TS::kPacketSize, [&](ByteSpan packet) {
    if (old_pmt.empty() && PidOf(packet) == kPmtPid) old_pmt.assign(packet.begin(), packet.end());
  });
  const struct {
    const char* name;
    uint16_t audio_pid;
    bool old_pmt_goes_on;
    std::string output;
  } cases[] = {
      {"the old PMT goes on on its PID", 0x102, true, "Audio (PID 258"},
      {"the old PMT PID carries the audio", kPmtPid, false, "Audio (PID 4096"},
  };
  for (const auto& [name, audio_pid, old_pmt_goes_on, output] : cases) {
    SCOPED_TRACE(name);
    const std::string second = Make({.audio_pid = audio_pid, .start = 3, .pmt_pid = kPmtPid + 1}, 1);
    Bytes input = first;
    uint8_t counter = 0;
    ForEachChunk(ReadFile(second), SPL_TS::kPacketSize, [&](ByteSpan packet) {
      Append(input, packet);
      if (!old_pmt_goes_on || PidOf(packet) != kPmtPid + 1) return;
      Bytes repeated = old_pmt;
      repeated[3] = static_cast<uint8_t>((repeated[3] & 0xF0) | (counter++ & 0x0F));
      Append(input, repeated);
    });
    RecordingHost host;
    host.PushToEnd(input, 1'316);
    EXPECT_TRUE(SameBytes(host.Pin(output).bytes, StreamBytes(second, "a:0")));
  }
}

/// Gives `number` to the program_number of the PAT's first entry when `pid` is 0, else to that of the PMTs on `pid`
/// (ISO/IEC 13818-1, 2.4.4.3 and 2.4.4.8).
void Renumber(Bytes& bytes, uint16_t pid, uint16_t number) {
  for (size_t at = 0; at + SPL_TS::kPacketSize <= bytes.size(); at += SPL_TS::kPacketSize) {
    uint8_t* const packet = &bytes[at];
    if (PidOf({packet, SPL_TS::kPacketSize}) != pid || !(packet[1] & 0x40)) continue;
    uint8_t* const pointer_field = packet + 4 + (packet[3] & 0x20 ? 1 + packet[4] : 0);
    uint8_t* const section = pointer_field + 1 + *pointer_field;
    const size_t size = 3 + static_cast<size_t>((section[1] & 0x0F) << 8 | section[2]);
    uint8_t* const field = section + (pid == 0 ? 8 : 3);
    field[0] = static_cast<uint8_t>(number >> 8);
    field[1] = static_cast<uint8_t>(number);
    const Bytes with_crc = WithCrc(ByteSpan(section, size - 4));
    std::ranges::copy(with_crc, section);
  }
}

/// The segment with its programme numbered `in_pat` in the PAT and `in_pmt` in its PMT, as some multiplexers send it.
Bytes Renumbered(const std::string& path, uint16_t pmt_pid, uint16_t in_pat, uint16_t in_pmt) {
  Bytes bytes = ReadFile(path);
  Renumber(bytes, 0, in_pat);
  Renumber(bytes, pmt_pid, in_pmt);
  return bytes;
}

/// A segment whose PAT and PMT give its programme numbers of their own.
struct Renumbering {
  Segment segment;
  uint16_t in_pat = 0;
  uint16_t in_pmt = 0;
};

/// Pushed in blocks of 1,316 and of 65,536 bytes, `input` gives the outputs of `expected`, by name, each its bytes.
void ExpectOutputs(const Bytes& input, const std::map<std::string, Bytes>& expected) {
  std::vector<std::string> names;
  for (const auto& [output, bytes] : expected) names.push_back(output);
  for (const size_t block_size : {1'316, 65'536}) {
    SCOPED_TRACE(block_size);
    RecordingHost host;
    host.PushToEnd(input, block_size);
    EXPECT_EQ(host.PinNames(), names);
    if (host.PinNames() != names) continue;
    for (const auto& [output, bytes] : expected) EXPECT_TRUE(SameBytes(host.Pin(output).bytes, bytes)) << output;
  }
}

// A PMT that numbers its programme otherwise than the PAT is taken for the programme of the PAT's entry. When the PAT
// names another programme for that PMT PID, or moves the PMT to another PID, the old programme's streams go with the
// entry, and those of the new PMT, numbered otherwise too, are made. A programme that comes back goes on in its
// outputs.
TEST(LateStream, OfAProgrammeThatItsPmtNumbersOtherwiseFollowTheEntryOfThePat) {
  const Renumbering first{{.audio_pid = 0x101}, 1, 5};
  const Renumbering second{{.audio_pid = 0x102, .start = 3}, 2, 7};
  const struct {
    const char* name;
    std::vector<Renumbering> segments;  ///< Three seconds each.
  } cases[] = {
      {"another programme on the PMT PID", {first, second}},
      {"another programme on another PMT PID",
       {first, {{.audio_pid = 0x102, .start = 3, .pmt_pid = kPmtPid + 1}, 2, 7}}},
      {"another programme, then the first again", {first, second, {{.audio_pid = 0x101, .start = 6}, 1, 5}}},
      // A new version of the PMT on the PID that the PAT names for the programme numbers it otherwise again.
      {"the programme numbered again", {first, {{.audio_pid = 0x102, .start = 3}, 1, 7}}},
      {"the programme numbered as in the PAT again", {first, {{.audio_pid = 0x102, .start = 3}, 1, 1}}},
  };
  for (const auto& [name, segments] : cases) {
    SCOPED_TRACE(name);
    std::vector<Bytes> parts;
    // Of each output, by name: the streams of its PID in the segments of its programme, one after the other.
    std::map<std::string, Bytes> expected;
    // A stream that a programme of the PAT lists again on its PID goes on in its output, named as it was first.
    std::map<std::pair<uint16_t, uint16_t>, uint16_t> named;
    for (size_t i = 0; i < segments.size(); ++i) {
      const auto& [segment, in_pat, in_pmt] = segments[i];
      const std::string path = Make(segment, static_cast<int>(i));
      parts.push_back(Renumbered(path, segment.pmt_pid, in_pat, in_pmt));
      const auto output = [&, in_pat = in_pat, in_pmt = in_pmt](const char* kind, uint16_t pid) {
        const uint16_t number = named.try_emplace({in_pat, pid}, in_pmt).first->second;
        return std::string(kind) + " (PID " + std::to_string(pid) + " @ Prog# " + std::to_string(number) + ")";
      };
      Append(expected[output("H264", segment.video_pid)], StreamBytes(path, "v:0"));
      Append(expected[output("Audio", segment.audio_pid)], StreamBytes(path, "a:0"));
    }
    ExpectOutputs(Join(parts), expected);
  }
}

// Two programmes, each of which its PMT numbers otherwise, in segments of three seconds. A new version of the first
// programme's PMT that gives the number which the second's gives is refused: neither PMT displaces the other, and
// each programme goes on in its output.
TEST(LateStream, OfAProgrammeThatItsPmtNumbersOtherwiseGoesOnWhenAnotherPmtTakesItsNumber) {
  constexpr uint16_t kFirstAudio = 0x101, kSecondAudio = 0x201;
  std::vector<std::string> paths;
  std::vector<Bytes> parts;
  for (const int version : {0, 1}) {
    paths.push_back(Ffmpeg(
        "segment.ts",
        "-f lavfi -i sine=r=48000 -f lavfi -i sine=r=48000:f=880 -t 3 -map 0 -map 1 -c:a mp2 -ac 2 -streamid 0:" +
            std::to_string(kFirstAudio) + " -streamid 1:" + std::to_string(kSecondAudio) +
            " -program program_num=1:st=0 -program program_num=2:st=1 -tables_version " + std::to_string(version) +
            " -output_ts_offset " + std::to_string(3 * version) + " -f mpegts"));
    Bytes bytes = ReadFile(paths.back());
    Renumber(bytes, kPmtPid, version == 0 ? 5 : 7);
    Renumber(bytes, kPmtPid + 1, 7);
    parts.push_back(Delayed(bytes, kPmtPid + 1, 20));
  }
  std::map<std::string, Bytes> expected;
  for (const auto& [output, stream] :
       {std::pair{"Audio (PID 257 @ Prog# 5)", "a:0"}, {"Audio (PID 513 @ Prog# 7)", "a:1"}}) {
    expected[output] = Join({StreamBytes(paths[0], stream), StreamBytes(paths[1], stream)});
  }
  ExpectOutputs(Join(parts), expected);
}

/// The offset in `es` of the first start code whose next byte `is` accepts, from `from` on; the size if none.
size_t FindStartCode(ByteSpan es, auto is, size_t from = 0) {
  for (size_t i = from; i + 3 < es.size(); ++i) {
    if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1 && is(es[i + 3])) return i;
  }
  return es.size();
}

constexpr uint8_t NalType(uint8_t byte) { return byte & 0x1F; }

// What each probe needs, in ffmpeg's elementary stream: MPEG audio confirms eight frames and sees the header of the
// ninth; H.264 takes its SPS, PPS and first IDR picture, which the next slice ends; MPEG-2 video takes its first
// sequence header, which the first picture's start code follows.
size_t EightMpegAudioFrames(ByteSpan) { return 8 * 1'152 + 4; }
size_t FirstH264Picture(ByteSpan es) {
  const size_t idr = FindStartCode(es, [](uint8_t b) { return NalType(b) == 5; });
  return FindStartCode(
             es, [](uint8_t b) { return NalType(b) == 1 || NalType(b) == 5; }, idr + 3) +
         5;
}
size_t FirstSequenceHeader(ByteSpan es) {
  return FindStartCode(
             es, [](uint8_t b) { return b == 0x00; }, FindStartCode(es, [](uint8_t b) { return b == 0xB3; })) +
         4;
}

// A probe on arrival runs each time its unread data have grown by an eighth, so the output follows within that much
// and a packet of what the probe needs.
TEST(LateStream, GetsItsOutputWithinTheFramesThatItsProbeNeeds) {
  const struct {
    const char* name;
    Segment before;
    Segment after;
    uint16_t pid;
    std::string output;
    const char* stream;
    size_t (*needed)(ByteSpan es);
  } cases[] = {
      {"audio is added", {}, {.audio_pid = 0x102, .start = 3}, 0x102, "Audio (PID 258", "a:0", EightMpegAudioFrames},
      {"H.264 moves",
       {.audio_pid = 0x101},
       {.audio_pid = 0x101, .video_pid = 0x110, .start = 3},
       0x110,
       "H264 (PID 272",
       "v:0",
       FirstH264Picture},
      {"MPEG-2 video moves",
       {.audio_pid = 0x101, .video = "mpeg2video"},
       {.audio_pid = 0x101, .video_pid = 0x110, .start = 3, .video = "mpeg2video"},
       0x110,
       "Video (PID 272",
       "v:0",
       FirstSequenceHeader},
  };
  for (const auto& [name, before, after, pid, output, stream, needed] : cases) {
    SCOPED_TRACE(name);
    const std::string second = Make(after, 1);
    const size_t most = needed(StreamBytes(second, stream));
    RecordingHost host;
    host.Push(ReadFile(Make(before, 0)), 1'316);
    const Bytes input = ReadFile(second);
    size_t carried = 0;  // of the PID's elementary stream
    bool has_output = false;
    for (size_t offset = 0; offset < input.size() && !has_output; offset += 188) {
      const ByteSpan packet = ByteSpan(input).subspan(offset, 188);
      host.Push(packet, 188);
      if (PidOf(packet) == pid && (packet[3] & 0x10)) {
        const size_t header = packet[3] & 0x20 ? 5 + packet[4] : 4;
        const size_t pes_header = packet[1] & 0x40 ? 9 + packet[header + 8] : 0;
        carried += 188 - header - pes_header;
      }
      for (const RecordingPin& pin : host.pins) has_output |= pin.name.starts_with(output);
    }
    EXPECT_TRUE(has_output);
    EXPECT_LE(carried, most + most / 8 + 184) << "the probe needs " << most;
  }
}

// An 8K first picture passes all that a late stream may keep of its first picture before the next picture shows: the
// stream that the PMT moves to a new PID begins with that picture all the same, not at its next SPS.
TEST(LateStream, WhoseFirstPictureOutgrowsWhatIsKeptForItBeginsWithIt) {
  const std::string second =
      Ffmpeg("8k.ts",
             "-f lavfi -i cellauto=s=7680x4320:r=25:seed=1 -frames:v 2 -c:v libx264 -preset"
             " ultrafast -qp 14 -streamid 0:272 -tables_version 1 -output_ts_offset 3 -f mpegts");
  ASSERT_GT(Ffprobe(second, "-show_packets -select_streams v").at(0).Number("size"),
            int64_t{DMX::STREAMS::PayloadHistory::kMostBytesOfFirstPicture});
  RecordingHost host(WithoutTimeProcessing());
  host.PushToEnd(Splice({Make({.audio_pid = 0x101}, 0), second}));
  EXPECT_TRUE(SameBytes(host.Pin("H264 (PID 272").bytes, StreamBytes(second, "v:0")));
}

// What the new PID carries before the PMT's next repetition is kept for the stream that it lists there.
TEST(LateStream, LosesNothingBeforeAPmtWhoseFirstPacketIsLost) {
  const std::string last = Make({.audio_pid = 0x103, .start = 6}, 2);
  Bytes third = ReadFile(last);
  for (size_t offset = 0; offset < third.size(); offset += 188) {
    if (PidOf(ByteSpan(third).subspan(offset)) != kPmtPid) continue;
    third.erase(third.begin() + static_cast<ptrdiff_t>(offset), third.begin() + static_cast<ptrdiff_t>(offset + 188));
    break;
  }
  // Twice moved, and the second move is seen only with the PMT's next repetition.
  const Bytes input = Join({Splice({Make({.audio_pid = 0x101}, 0), Make({.audio_pid = 0x102, .start = 3}, 1)}), third});
  RecordingHost host;
  host.PushToEnd(input, 1'316);
  EXPECT_TRUE(SameBytes(host.Pin("Audio (PID 259").bytes, StreamBytes(last, "a:0")));
}

TEST(LateStream, ThatComesJustBeforeTheEndSettlesOnWhatItHas) {
  const std::string last = Make({.audio_pid = 0x102, .start = 3, .duration = "0.08"}, 1);
  RecordingHost host;
  host.PushToEnd(Splice({Make({.audio_pid = 0x101}, 0), last}));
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

// The start-up does not wait for it that long, so it is met as a stream that a PMT change brings. One that loses
// packets, so that a gap breaks every few frames, still gets its output from the first frames that its probe takes.
TEST(LateStream, ThatThePmtListsFromTheStartButStartsSixSecondsLateLosesNothing) {
  const struct {
    const char* codec;
    std::string output;
    std::vector<size_t> periods;  ///< Of the packets lost, one in so many; 0 for none.
  } cases[] = {{"mp2 -b:a 384k", "Audio (PID 257", {0, 20}}, {"dca -strict -2", "DTS (PID 257", {0}}};
  for (const auto& [codec, output, periods] : cases) {
    const std::string path =
        Ffmpeg("late.ts", std::string("-f lavfi -i testsrc2=s=176x144:r=25:d=10 -itsoffset 6 -f lavfi -i "
                                      "sine=r=48000:d=4 -map 0 -map 1 -c:v libx264 -preset ultrafast -g 25 -c:a ") +
                              codec + " -f mpegts");
    const Bytes clean = ReadFile(path);
    for (const size_t period : periods) {
      const Bytes input = period ? WithoutContinuations(clean, 257, period) : clean;
      const Bytes theirs = StreamBytes(Store("late.ts", input), "a:0");
      for (const size_t block_size : {1'316, 65'536}) {
        SCOPED_TRACE(testing::Message() << codec << ", one continuation in " << period << " lost, blocks of "
                                        << block_size);
        RecordingHost host;
        host.PushToEnd(input, block_size);
        EXPECT_EQ(host.init_done_count, 1);
        ASSERT_NO_THROW(host.Pin(output));
        EXPECT_TRUE(SameBytes(host.Pin(output).bytes, theirs));
      }
    }
  }
}

// What is kept of a late stream's payloads follows its probe: however long its probe has looked at data that it let go
// of, the stream begins with the frames that its probe has accepted.
TEST(LateStream, BeginsWithTheFirstFrameThatItsProbeAcceptedBehindLongJunk) {
  constexpr uint16_t kPid = 0x300;
  constexpr uint64_t kFrameTicks = 90'000 * 1'152 / 48'000;
  const Bytes frames = StreamBytes(Make({.audio_pid = 0x102}, 0), "a:0");
  constexpr size_t kFrameSize = 1'152;  // mp2 at 384 kbit/s and 48 kHz
  ASSERT_EQ(frames.size() % kFrameSize, 0u);
  Multiplex mux;
  mux.AddSection(0, Pat({{1, kPmtPid}})).AddSection(kPmtPid, Pmt(1, kPid, {{0x03, kPid}}, 1));
  uint64_t pts = 900'000;
  const auto add = [&](ByteSpan payload) {
    mux.AddPes(kPid, Pes(0xC0, payload, pts), pts * 300);
    pts += kFrameTicks;
  };
  // The junk ends just short of 2 MiB of payload, so that the frames begin where a history of that size is full.
  const Bytes junk(1'800, 0x55);
  const size_t junk_packets = (2 * 1024 * 1024 - 1'000) / Pes(0xC0, junk, 0).size();
  for (size_t i = 0; i < junk_packets; ++i) {
    if (i % 64 == 0) mux.AddSection(0, Pat({{1, kPmtPid}})).AddSection(kPmtPid, Pmt(1, kPid, {{0x03, kPid}}, 1));
    add(junk);
  }
  ForEachChunk(frames, 4 * kFrameSize, add);

  RecordingHost host(WithoutTimeProcessing());
  host.Push(ReadFile(Make({.audio_pid = 0x101}, 0)));
  host.PushToEnd(mux.bytes());
  EXPECT_TRUE(SameBytes(host.Pin("Audio (PID 768").bytes, frames));
}

// A late HEVC stream that is joined in the middle of a long GOP: its probe lets go of the slices before the next
// IRAP picture, so that its parameter sets, more than 2 MiB later, are still taken.
TEST(LateStream, OfHevcJoinedInALongGopGetsItsOutputAtTheNextIrapPicture) {
  constexpr size_t kToIrap = 2'300'000;  // bytes of the transport stream from the join to the next IRAP picture
  const std::string audio = Ffmpeg("audio.ts",
                                   "-f lavfi -i sine=r=48000 -t 2 -c:a mp2 -streamid 0:0x101 -tables_version 0 "
                                   "-f mpegts");
  const std::string hevc =
      Ffmpeg("long_gop.ts",
             "-f lavfi -i testsrc2=s=640x360:r=25 -f lavfi -i sine=r=48000 -t 8 -map 0 -map 1 -c:v libx265 -preset "
             "ultrafast -b:v 8M -x265-params keyint=150:min-keyint=150:scenecut=0:log-level=error -c:a mp2 "
             "-streamid 0:0x110 -streamid 1:0x101 -tables_version 1 -output_ts_offset 2 -f mpegts");
  // ffprobe gives each video packet's place in the file and its size in the elementary stream.
  size_t es_offset = 0, irap_es_offset = 0, join = 0;
  int keys = 0;
  for (const Record& packet : Ffprobe(hevc, "-show_packets -select_streams v:0")) {
    if (packet.Text("flags").starts_with("K") && ++keys == 2) {
      irap_es_offset = es_offset;
      join = static_cast<size_t>(packet.Number("pos")) - kToIrap;
      break;
    }
    es_offset += static_cast<size_t>(packet.Number("size"));
  }
  ASSERT_EQ(keys, 2);
  const Bytes long_gop = ReadFile(hevc);
  const Bytes input =
      Join({ReadFile(audio), Bytes(long_gop.begin() + static_cast<ptrdiff_t>(join / 188 * 188), long_gop.end())});

  RecordingHost host;
  host.PushToEnd(input);
  const Bytes expected = StreamBytes(hevc, "v:0");
  const Bytes& bytes = host.Pin("HEVC (PID 272").bytes;
  ASSERT_LE(bytes.size(), expected.size());
  EXPECT_TRUE(SameBytes(bytes, ByteSpan(expected).last(bytes.size())));
  // ffprobe counts the zero byte that opens the IRAP picture's four-byte start code to the packet before.
  EXPECT_EQ(bytes.size(), expected.size() - irap_es_offset + 1);
}

/// Keeps the units of one PID.
struct UnitsOfPid final : TablesIgnored, DMX::IDataDispatcherCallback {
  explicit UnitsOfPid(uint16_t pid) : pid(pid) {}

  IDataDispatcherCallback* CreateOutputStream(const wchar_t*, const StreamIdentifier& id,
                                              const SPL::BaseStreamDescriptor*, const DMX::DispatcherInfo&) override {
    outputs += id.pid == pid;
    return this;
  }
  IDataDispatcherCallback* AddStream(const StreamIdentifier&, DMX::IDemuxerPinOutput*,
                                     const DMX::DispatcherInfo&) override {
    return this;
  }
  void OnData(const StreamIdentifier& id, const DMX::Unit& unit) override {
    pids_with_units.insert(id.pid);
    if (id.pid == pid) bytes.insert(bytes.end(), unit.data, unit.data + unit.size);
  }
  void OnUntimedData(const StreamIdentifier& id, const DMX::Unit& unit) override { OnData(id, unit); }

  uint16_t pid;
  int outputs = 0;
  Bytes bytes;
  std::set<uint16_t> pids_with_units;
};

/// The core's transport stream with its start-up over, which has seen a programme of video and audio.
class LateInput {
 public:
  explicit LateInput(DMX::IDataDispatcher& dispatcher) {
    stream_.SetDispatcher(&dispatcher, true);
    const Bytes first = ReadFile(Make({.audio_pid = 0x101}, 0));
    Process(first, false);
    stream_.CreateDetectedStreams();
  }

  /// Calls `after_block` after each block of seven packets.
  void Push(ByteSpan input, auto after_block) {
    ForEachChunk(input, 188 * 7, [&](ByteSpan block) {
      Process(block, false);
      after_block();
    });
  }
  void Finish() { Process({}, true); }

  const DMX::STREAMS::LateStreamBudget& Budget() const { return stream_.GetLateStreamBudget(); }
  const DMX::STREAMS::DTSTransportStream& Stream() const { return stream_; }

 private:
  void Process(ByteSpan bytes, bool final) {
    processor_.Process(position_, bytes.data(), static_cast<uint32_t>(bytes.size()), final);
    position_ += static_cast<int64_t>(bytes.size());
  }

  DMX::TransportProcessor processor_;
  DMX::STREAMS::DTSTransportStream& stream_ = processor_.GetStream();
  int64_t position_ = 0;
};

// A live source may list any number of PIDs whose data no probe recognises. What they hold has one bound, and a real
// stream that comes among them still gets every frame.
TEST(LateStream, AmongAFloodOfPidsThatNeverSettleStillGetsEveryFrame) {
  constexpr int kFloodPids = 240;
  constexpr int kFloodPerPacket = 4;  // PES packets of the flood for each packet of the segment
  constexpr uint16_t kFirstFloodPid = 0x200;
  const std::string second = Make({.audio_pid = 0x102, .start = 3}, 1);
  // The PMT of the second segment lists the flood too: PIDs that AC-3's probe keeps all of, and PIDs that MPEG
  // audio's probe trims.
  std::vector<PmtElement> elements = {{0x1B, kVideoPid}, {0x03, 0x102}};
  for (int i = 0; i < kFloodPids; ++i) {
    elements.push_back({static_cast<uint8_t>(i % 2 ? 0x03 : 0x81), static_cast<uint16_t>(kFirstFloodPid + i)});
  }
  const Bytes pmt = Pmt(1, kVideoPid, elements, 5);
  const Bytes segment = ReadFile(second);
  Multiplex mux;  // of the PMT and the flood
  Bytes input;
  Bytes junk(1'800);
  uint32_t seed = 1;
  size_t muxed = 0;
  for (size_t offset = 0, round = 0; offset < segment.size(); offset += 188, ++round) {
    const ByteSpan packet = ByteSpan(segment).subspan(offset, 188);
    if (PidOf(packet) == kPmtPid) continue;
    if (round % 40 == 0) mux.AddSection(kPmtPid, pmt);
    for (int i = 0; i < kFloodPerPacket; ++i) {
      for (uint8_t& byte : junk) byte = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16 | 0x01);
      const int flood = static_cast<int>((round * kFloodPerPacket + i) % kFloodPids);
      mux.AddPes(static_cast<uint16_t>(kFirstFloodPid + flood), Pes(flood % 2 ? 0xC0 : 0xBD, junk));
    }
    input.insert(input.end(), mux.bytes().begin() + static_cast<ptrdiff_t>(muxed), mux.bytes().end());
    muxed = mux.bytes().size();
    input.insert(input.end(), packet.begin(), packet.end());
  }

  UnitsOfPid units(0x102);
  LateInput late(units);
  size_t most_held = 0;
  late.Push(input, [&] { most_held = std::max(most_held, late.Budget().GetHeldBytes()); });
  late.Finish();

  EXPECT_LE(most_held, DMX::STREAMS::LateStreamBudget::kMostBytes);
  EXPECT_GT(late.Budget().GetGivenUpCount(), 0u);
  EXPECT_EQ(units.outputs, 1);
  EXPECT_TRUE(SameBytes(units.bytes, StreamBytes(second, "a:0")));
}

// After the start-up, the latest packets of PIDs that carry PES packets but no stream are kept for a stream that a
// PMT may list there next. A flood of such packets on thousands of PIDs, one of them busy, fills what is kept to its
// bound, in all and for the busy PID, in memory taken once; a stream that moves to a new PID after the flood, its PES
// packets a little ahead of its PMT, still gets them whole.
TEST(LateStream, WhosePesPacketsComeBeforeItsPmtAfterAFloodOfUnlistedPidsGetsThemWhole) {
  using DMX::STREAMS::UnlistedPackets;
  constexpr uint16_t kFloodPids = 4'000, kFirstFloodPid = 0x200, kBusyPid = 0x1F00;
  Multiplex flood;
  for (int round = 0; round < 3; ++round) {
    for (uint16_t i = 0; i < kFloodPids; ++i) {
      flood.AddPes(static_cast<uint16_t>(kFirstFloodPid + i), Pes(0xC0, Bytes(300, 0x55)));
      if (i % 8 == 0) flood.AddPes(kBusyPid, Pes(0xE0, Bytes(1'000, 0xAA)));
    }
  }
  const std::string second = Make({.audio_pid = 0x102, .start = 3}, 1);
  const Bytes moved = Delayed(ReadFile(second), kPmtPid, 80);

  UnitsOfPid units(0x102);
  LateInput late(units);
  const UnlistedPackets& unlisted = late.Stream().GetUnlistedPackets();
  size_t most_kept = 0, most_of_busy_pid = 0;
  std::set<size_t> held;
  late.Push(flood.bytes(), [&] {
    most_kept = std::max(most_kept, unlisted.GetKeptCount());
    most_of_busy_pid = std::max(most_of_busy_pid, unlisted.GetKeptCount(kBusyPid));
    held.insert(unlisted.GetHeldBytes());
  });
  EXPECT_EQ(most_kept, UnlistedPackets::kMostPackets);
  EXPECT_EQ(most_of_busy_pid, UnlistedPackets::kMostPacketsOfPid);
  EXPECT_EQ(held.size(), 1u);
  EXPECT_LT(*held.begin(), size_t{512} << 10);
  late.Push(moved, [] {});
  late.Finish();
  EXPECT_EQ(units.outputs, 1);
  EXPECT_TRUE(SameBytes(units.bytes, StreamBytes(second, "a:0")));
}

// A PID whose probe keeps all it has been given, and never settles, frees it once it has kept its share; it lets as
// much again pass unprobed, then tries anew, after each attempt, and so gets its output when its data become a stream.
// (What the AC-3 stream makes of the junk that its retry kept in front of the frames is not the point here.)
TEST(LateStream, ThatGivesUpTriesAgainAfterAsMuchDataAgain) {
  constexpr uint16_t kPid = 0x300;
  constexpr size_t kShare = DMX::STREAMS::PayloadHistory::kMostBytes;
  const Bytes frames = ReadFile(Ffmpeg("tone.ac3", "-f lavfi -i sine=r=48000:d=1 -c:a ac3"));
  const auto multiplex = [&](ByteSpan payload, size_t size) {
    Multiplex mux;
    mux.AddSection(0, Pat({{1, kPmtPid}})).AddSection(kPmtPid, Pmt(1, kPid, {{0x81, kPid}}, 1));
    ForEachChunk(payload, size, [&](ByteSpan piece) { mux.AddPes(kPid, Pes(0xBD, piece)); });
    return mux.bytes();
  };
  // AC-3's probe trims none of it.
  const auto junk = [&](size_t size) { return multiplex(Bytes(size, 0x55), 1'800); };

  UnitsOfPid units(kPid);
  LateInput late(units);
  size_t most_held = 0;
  late.Push(junk(3 * kShare / 2), [&] { most_held = std::max(most_held, late.Budget().GetHeldBytes()); });
  EXPECT_EQ(late.Budget().GetGivenUpCount(), 1u);
  EXPECT_EQ(late.Budget().GetHeldBytes(), 0u);
  // Its history with the bookkeeping, and a probe buffer of at most as many bytes.
  EXPECT_LE(most_held, 3 * kShare);
  late.Push(junk(kShare / 2), [] {});  // past twice what it had been given when it gave up
  EXPECT_GT(late.Budget().GetHeldBytes(), 0u);
  // Each later attempt waits as long, not as long as all the data before it.
  late.Push(junk(3 * kShare / 2), [] {});
  EXPECT_EQ(late.Budget().GetGivenUpCount(), 2u);
  late.Push(junk(kShare), [] {});
  EXPECT_GT(late.Budget().GetHeldBytes(), 0u);
  late.Push(multiplex(frames, 4 * 1'536), [] {});
  late.Finish();
  EXPECT_EQ(units.outputs, 1);
  EXPECT_TRUE(SameBytes(ByteSpan(units.bytes).last(std::min(units.bytes.size(), frames.size())), frames));
}

// A programme whose PMT moves its audio to a new PID, again and again for months: each PID gets its output, and
// the streams of the PIDs left behind make room for the next.
TEST(LateStream, EachOfManyMovesGetsItsOutputAndOnlyTheListedStreamsAreHeld) {
  constexpr int kMoves = 560;  // beyond the streams that may be held at a time
  constexpr size_t kFrameSize = 1'152;
  constexpr uint64_t kFrameTicks = 90'000 * 1'152 / 48'000;
  const Bytes frames = ReadFile(Ffmpeg("tone.mp2", "-f lavfi -i sine=r=48000:d=0.2 -ac 2 -c:a mp2 -b:a 384k -f mp2"));
  ASSERT_GE(frames.size(), 6 * kFrameSize);
  UnitsOfPid units(0);
  LateInput late(units);
  size_t most_held = 0;
  uint64_t pts = 900'000;
  for (int move = 0; move < kMoves; ++move) {
    const auto pid = static_cast<uint16_t>(0x200 + move);
    Multiplex mux;
    mux.AddSection(0, Pat({{1, kPmtPid}}))
        .AddSection(kPmtPid, Pmt(1, pid, {{0x03, pid}}, static_cast<uint8_t>((move + 1) % 32)));
    ForEachChunk(ByteSpan(frames).first(6 * kFrameSize), kFrameSize, [&](ByteSpan frame) {
      mux.AddPes(pid, Pes(0xC0, frame, pts), pts * 300);
      pts += kFrameTicks;
    });
    late.Push(mux.bytes(), [] {});
    most_held = std::max(most_held, late.Stream().GetPIDStreams().size());
  }
  late.Finish();
  for (int move = 0; move < kMoves; ++move) EXPECT_TRUE(units.pids_with_units.contains(0x200 + move)) << move;
  EXPECT_LE(most_held, 3u);  // the last PID's, and those of the first segment until the first move
  EXPECT_EQ(late.Stream().GetRefusedStreamCount(), 0u);
}

// A programme whose PMTs give each of many quiet PIDs another audio stream_type at every version, beside a PID of MP2:
// each quiet PID holds its listed stream only, none kept for frames that never come, so that a new PID that then
// carries MP2 still gets its stream.
TEST(LateStream, OfQuietPidsThatEachPmtRetypesLeaveRoomForANewOne) {
  constexpr int kQuietPids = 150, kVersions = 60;
  constexpr size_t kFrameSize = 1'152;
  constexpr uint64_t kFrameTicks = 90'000 * 1'152 / 48'000;
  const Bytes frames = ReadFile(Ffmpeg("tone.mp2", "-f lavfi -i sine=r=48000:d=0.2 -ac 2 -c:a mp2 -b:a 384k -f mp2"));
  ASSERT_GE(frames.size(), 6 * kFrameSize);
  constexpr uint8_t kTypes[] = {0x03, 0x81, 0x87, 0x0F, 0x82};
  UnitsOfPid units(0x101);
  LateInput late(units);
  size_t most_held = 0;
  uint64_t pts = 900'000;
  for (int version = 0; version < kVersions + 5; ++version) {
    const bool added = version >= kVersions;
    std::vector<PmtElement> elements = {{0x03, 0x101}};
    if (added) elements.push_back({0x03, 0x500});
    for (int k = 0; k < kQuietPids; ++k) {
      elements.push_back({kTypes[(version + k) % std::size(kTypes)], static_cast<uint16_t>(0x300 + k)});
    }
    Multiplex mux;
    mux.AddSection(0, Pat({{1, kPmtPid}}))
        .AddSection(kPmtPid, Pmt(1, 0x101, elements, static_cast<uint8_t>((version + 2) % 32)));
    ForEachChunk(ByteSpan(frames).first(6 * kFrameSize), kFrameSize, [&](ByteSpan frame) {
      mux.AddPes(0x101, Pes(0xC0, frame, pts), pts * 300);
      if (added) mux.AddPes(0x500, Pes(0xC0, frame, pts));
      pts += kFrameTicks;
    });
    late.Push(mux.bytes(), [] {});
    most_held = std::max(most_held, late.Stream().GetPIDStreams().size());
  }
  late.Finish();
  EXPECT_LE(most_held, kQuietPids + 2u);
  EXPECT_TRUE(units.pids_with_units.contains(0x500));
  EXPECT_EQ(late.Stream().GetRefusedStreamCount(), 0u);
}

// A bit error that sets payload_unit_start_indicator on a packet inside a PES packet of a late stream is no start to
// begin the stream at: the probe lets go of the junk in front of the first PES packet's frames, and the stream still
// begins with that PES packet, wherever in it the stray start lies, and gets what ffmpeg reads without the error.
TEST(LateStream, BeginsWithThePesPacketThatAStrayUnitStartLiesIn) {
  constexpr uint16_t kPid = 0x300;
  constexpr uint64_t kFrameTicks = 90'000 * 1'152 / 48'000;
  constexpr size_t kPesFrames = 4 * 1'152;  // four frames of mp2 at 384 kbit/s and 48 kHz
  const Bytes frames = StreamBytes(Make({.audio_pid = 0x102}, 0), "a:0");
  Bytes first(3'000, 0x55);
  first.insert(first.end(), frames.begin(), frames.begin() + kPesFrames);
  Multiplex mux;
  mux.AddSection(0, Pat({{1, kPmtPid}})).AddSection(kPmtPid, Pmt(1, kPid, {{0x03, kPid}}, 1));
  const size_t tables = mux.bytes().size();
  uint64_t pts = 900'000;
  mux.AddPes(kPid, Pes(0xC0, first, pts), pts * 300);
  const size_t first_end = mux.bytes().size();
  ForEachChunk(ByteSpan(frames).subspan(kPesFrames), kPesFrames, [&](ByteSpan payload) {
    pts += 4 * kFrameTicks;
    mux.AddPes(kPid, Pes(0xC0, payload, pts), pts * 300);
  });
  const Bytes theirs = StreamBytes(Store("stray-start.ts", mux.bytes()), "a:0");
  ASSERT_EQ(theirs.size(), first.size() + frames.size() - kPesFrames);
  const Bytes start_up = ReadFile(Make({.audio_pid = 0x101}, 0));
  for (size_t stray = tables + 188; stray < first_end; stray += 188) {
    SCOPED_TRACE(testing::Message() << "a stray start in packet " << (stray - tables) / 188 << " of the first");
    Bytes input = mux.bytes();
    input[stray + 1] |= 0x40;
    RecordingHost host(WithoutTimeProcessing());
    host.Push(start_up);
    host.PushToEnd(input);
    ASSERT_NO_THROW(host.Pin("Audio (PID 768"));
    EXPECT_TRUE(SameBytes(host.Pin("Audio (PID 768").bytes, theirs));
  }
}

}  // namespace
}  // namespace test
