// Programmes whose clock is not on one of their streams: PCRs on a PID of their own (ISO/IEC 13818-1, 2.4.3.4, packets
// of an adaptation field alone), a PCR_PID that nothing is sent on, and none at all (0x1FFF). The pins' units take
// their times from the PES headers, so they are those that the clock on the video gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "demux/support/media.h"
#include "demux/support/recording_host.h"
#include "support/tools.h"
#include "support/transport.h"

namespace test {
namespace {

constexpr size_t kPacketSize = 188;
constexpr uint16_t kPmtPid = 0x1000;  // ffmpeg's
constexpr uint16_t kVideoPid = 0x100;
constexpr uint16_t kAudioPid = 0x101;
constexpr uint16_t kClockPid = 0x1F0;
constexpr uint16_t kNoClockPid = 0x1FFF;
constexpr size_t kPcrSize = 6;

uint16_t PidOf(ByteSpan packet) { return static_cast<uint16_t>((packet[1] << 8 | packet[2]) & 0x1FFF); }
bool HasPcr(ByteSpan packet) { return (packet[3] & 0x20) && packet[4] >= 1 + kPcrSize && (packet[5] & 0x10); }

/// 27 MHz.
uint64_t PcrOf(ByteSpan packet) {
  const uint64_t base = uint64_t{packet[6]} << 25 | uint64_t{packet[7]} << 17 | uint64_t{packet[8]} << 9 |
                        uint64_t{packet[9]} << 1 | packet[10] >> 7;
  return base * 300 + ((packet[10] & 1) << 8 | packet[11]);
}

/// Six seconds of MPEG-2 video and MPEG audio, whose PCRs ffmpeg puts on the video's PID.
std::string ClockedClip() {
  return Ffmpeg("clocked.ts",
                "-f lavfi -i testsrc2=s=176x144:r=25:d=6 -f lavfi -i sine=r=48000:d=6 -ac 2 -map 0 -map 1 "
                "-c:v mpeg2video -g 12 -bf 2 -c:a mp2 -f mpegts");
}

struct ClockPlan {
  uint16_t pcr_pid = kClockPid;
  bool sent = true;      ///< Whether the PCRs go on `pcr_pid`; else the programme has none.
  size_t late_by = 0;    ///< Packets that each PCR comes after the video packet that carried it.
  double away_from = 0;  ///< Seconds of the input during which the PCR_PID's packets are lost.
  double away_until = 0;
};

/// `source` with its PMT naming `plan.pcr_pid` as the PCR_PID and the video's PCRs moved to packets of that PID alone,
/// at the same times: the video's adaptation fields keep their length, stuffed where the PCR was.
Bytes WithClockOnItsOwnPid(ByteSpan source, const ClockPlan& plan) {
  Bytes out;
  std::deque<std::pair<size_t, Bytes>> due;  // clock packets, each behind the packet count given
  std::optional<uint64_t> first_pcr;
  size_t count = 0;
  for (size_t at = 0; at + kPacketSize <= source.size(); at += kPacketSize) {
    Bytes packet(source.begin() + static_cast<std::ptrdiff_t>(at),
                 source.begin() + static_cast<std::ptrdiff_t>(at + kPacketSize));
    const uint16_t pid = PidOf(packet);
    if (pid == kPmtPid && (packet[1] & 0x40)) {
      const size_t section = 5 + packet[4];
      const size_t length = 3 + ((packet[section + 1] & 0x0F) << 8 | packet[section + 2]);
      packet[section + 8] = static_cast<uint8_t>(0xE0 | plan.pcr_pid >> 8);
      packet[section + 9] = static_cast<uint8_t>(plan.pcr_pid);
      const Bytes resigned = WithCrc(ByteSpan(packet).subspan(section, length - 4));
      std::ranges::copy(resigned, packet.begin() + static_cast<std::ptrdiff_t>(section));
    }
    if (pid == kVideoPid && HasPcr(packet)) {
      const uint64_t pcr = PcrOf(packet);
      if (!first_pcr) first_pcr = pcr;
      const double time = static_cast<double>(pcr - *first_pcr) / 27'000'000;
      packet[5] &= static_cast<uint8_t>(~0x10);
      const auto field_end = packet.begin() + 5 + packet[4];
      std::rotate(packet.begin() + 6, packet.begin() + 6 + kPcrSize, field_end);
      std::fill(field_end - kPcrSize, field_end, uint8_t{0xFF});
      if (plan.sent && !(time >= plan.away_from && time < plan.away_until)) {
        // A packet of an adaptation field alone does not advance the continuity counter (2.4.3.3).
        due.emplace_back(count + plan.late_by, Packet({.pid = plan.pcr_pid, .pcr = pcr}, {}));
      }
    }
    while (!due.empty() && due.front().first <= count) {
      Append(out, due.front().second);
      due.pop_front();
    }
    Append(out, packet);
    ++count;
  }
  return out;
}

/// What a pin sent, but for where in the input it lay, which the clock's packets move.
struct Sent {
  Bytes bytes;
  std::vector<std::tuple<int64_t, int64_t, int64_t, bool, bool>> units;  // pts, raw PTS, dts, marks

  explicit Sent(const RecordingPin& pin) : bytes(pin.bytes) {
    for (const RecordingPin::Unit& unit : pin.units) {
      units.emplace_back(unit.pts, unit.raw_pts, unit.dts, unit.discontinuity, unit.sync_point);
    }
  }
  bool operator==(const Sent&) const = default;
};

RecordingPin& PinOfPid(RecordingHost& host, uint16_t pid) {
  for (RecordingPin& pin : host.pins) {
    if (pin.id.pid == pid) return pin;
  }
  throw std::runtime_error("no pin of PID " + std::to_string(pid));
}

/// The input from its `from`th packet on, as a capture that begins in the middle of the programme has it.
ByteSpan JoinedAt(ByteSpan input, size_t from) { return input.subspan(std::min(from * kPacketSize, input.size())); }

TEST(ClockPid, LeavesThePinsAsTheClockOnTheVideoDoes) {
  struct Case {
    const char* name;
    ClockPlan plan;
  };
  const Case kCases[] = {
      {"on a PID of its own", {}},
      {"arriving 60 packets late", {.late_by = 60}},
      {"lost for two seconds", {.away_from = 1, .away_until = 3}},
      {"lost from the start for two seconds", {.away_from = 0, .away_until = 2}},
      {"named, and never sent", {.sent = false}},
      {"none", {.pcr_pid = kNoClockPid, .sent = false}},
  };
  const std::string path = ClockedClip();
  const Bytes source = ReadFile(path);
  const Bytes video = StreamBytes(path, "v:0"), audio = StreamBytes(path, "a:0");
  for (const size_t from : {size_t{0}, source.size() / kPacketSize / 3}) {
    SCOPED_TRACE(from == 0 ? "from the start" : "joined a third of the way in");
    RecordingHost as_sent;
    as_sent.PushToEnd(JoinedAt(source, from), 1316);
    const Sent sent_video(PinOfPid(as_sent, kVideoPid)), sent_audio(PinOfPid(as_sent, kAudioPid));
    if (from == 0) {
      // What ffmpeg reads in it, for the clock on the video.
      ASSERT_TRUE(SameBytes(sent_video.bytes, video));
      ASSERT_TRUE(SameBytes(sent_audio.bytes, audio));
      for (const auto& [pid, stream] : {std::pair{kVideoPid, "v:0"}, std::pair{kAudioPid, "a:0"}}) {
        std::vector<int64_t> times = PinOfPid(as_sent, pid).Times(&DMX::UnitInfo::raw_pts);
        for (int64_t& time : times) time = time * 1000 / 9;
        EXPECT_EQ(times, ProbedTimes(path, stream, "pts")) << stream;
      }
    }
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.name);
      const Bytes input = WithClockOnItsOwnPid(source, c.plan);
      // The same start in the programme: the clock's packets come in front of the packets that carried the PCRs.
      size_t start = 0;
      for (size_t kept = 0; kept < from; start += kPacketSize) {
        if (PidOf(ByteSpan(input).subspan(start)) != c.plan.pcr_pid) ++kept;
      }
      RecordingHost host;
      host.PushToEnd(ByteSpan(input).subspan(start), 1316);
      EXPECT_EQ(host.pins.size(), as_sent.pins.size());
      EXPECT_TRUE(Sent(PinOfPid(host, kVideoPid)) == sent_video);
      EXPECT_TRUE(Sent(PinOfPid(host, kAudioPid)) == sent_audio);
      EXPECT_TRUE(SameBytes(PinOfPid(host, kVideoPid).bytes, sent_video.bytes));
    }
  }
}

}  // namespace
}  // namespace test
