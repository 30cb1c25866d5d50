// A live feed whose playout splices in other material, so that PCR and PTS jump at one packet: with the
// discontinuity_indicator on the first packet of each PID after the splice (ISO/IEC 13818-1, 2.4.3.5), without it, and
// with continuity counters that start afresh there. Each pin has both pieces' units, and its times go on across.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "demux/support/media.h"
#include "demux/support/recording_host.h"
#include "support/tools.h"

namespace test {
namespace {

constexpr size_t kPacketSize = 188;
constexpr uint16_t kVideoPid = 0x100;
constexpr uint16_t kAudioPid = 0x101;
constexpr int64_t kSecond = SPL::kUnitsPerSecond;

uint16_t PidOf(ByteSpan packet) { return static_cast<uint16_t>((packet[1] << 8 | packet[2]) & 0x1FFF); }
bool HasPayload(ByteSpan packet) { return (packet[3] & 0x10) != 0; }

/// Four seconds of MPEG-2 video and MPEG audio whose time stamps and PCRs begin `offset` seconds later than ffmpeg's
/// own start; `source` tells the pieces apart.
std::string Piece(const std::string& source, double offset) {
  return Ffmpeg("piece.ts", "-f lavfi -i " + source + "=s=176x144:r=25:d=4 -f lavfi -i sine=r=48000:d=4 -ac 2 " +
                                "-map 0 -map 1 -c:v mpeg2video -g 12 -bf 2 -c:a mp2 -output_ts_offset " +
                                std::to_string(offset) + " -f mpegts");
}

/// `first` and then `second`, both of ffmpeg's PIDs. Where `counted_on`, each PID's continuity counter goes on across
/// the splice; `marked` sets the discontinuity_indicator on each PID's first packet after it where that has an
/// adaptation field, as ffmpeg gives the first packets of its streams.
Bytes Spliced(ByteSpan first, ByteSpan second, bool marked, bool counted_on) {
  Bytes out(first.begin(), first.end());
  std::map<uint16_t, uint8_t> next;  // counter
  for (size_t at = 0; at + kPacketSize <= first.size(); at += kPacketSize) {
    const ByteSpan packet = first.subspan(at, kPacketSize);
    next[PidOf(packet)] = static_cast<uint8_t>((packet[3] + (HasPayload(packet) ? 1 : 0)) & 0x0F);
  }
  std::map<uint16_t, int> shift;
  for (size_t at = 0; at + kPacketSize <= second.size(); at += kPacketSize) {
    Bytes packet(second.begin() + static_cast<std::ptrdiff_t>(at),
                 second.begin() + static_cast<std::ptrdiff_t>(at + kPacketSize));
    const uint16_t pid = PidOf(packet);
    if (!shift.contains(pid)) {
      shift[pid] = counted_on ? next[pid] - (packet[3] & 0x0F) : 0;
      if (marked && (packet[3] & 0x20) && packet[4] > 0) packet[5] |= 0x80;
    }
    packet[3] = static_cast<uint8_t>((packet[3] & 0xF0) | ((packet[3] + shift[pid]) & 0x0F));
    Append(out, packet);
  }
  return out;
}

/// Decode times where the units have them, else presentation times.
std::vector<int64_t> DecodeTimes(const RecordingPin& pin) {
  std::vector<int64_t> times;
  for (const RecordingPin::Unit& unit : pin.units) {
    if (unit.pts != SPL::kNoTime) times.push_back(unit.dts != SPL::kNoTime ? unit.dts : unit.pts);
  }
  return times;
}

/// How far each stretch of the pin's time line lies from the time stamps that the stream carries; the unit that
/// begins a new stretch must be marked as a discontinuity.
std::vector<int64_t> ShiftsOf(const RecordingPin& pin) {
  std::vector<int64_t> shifts;
  for (const RecordingPin::Unit& unit : pin.units) {
    if (unit.pts == SPL::kNoTime) continue;
    const int64_t shift = unit.pts - unit.raw_pts * 1000 / 9;
    if (!shifts.empty() && std::abs(shift - shifts.back()) <= 1) continue;  // 90 kHz in 100 ns, rounded
    EXPECT_TRUE(shifts.empty() || unit.discontinuity) << "at byte " << unit.position;
    shifts.push_back(shift);
  }
  return shifts;
}

RecordingPin& PinOfPid(RecordingHost& host, uint16_t pid) {
  for (RecordingPin& pin : host.pins) {
    if (pin.id.pid == pid) return pin;
  }
  throw std::runtime_error("no pin of PID " + std::to_string(pid));
}

TEST(Splice, KeepsEveryUnitAndGoesOnInTime) {
  struct Case {
    const char* name;
    double first_offset, second_offset;
    bool marked, counted_on;
    size_t stretches = 2;  ///< Of each pin's time line.
  };
  const Case kCases[] = {
      {"a jump forwards, marked", 0, 1000, true, true},
      {"a jump forwards, unmarked", 0, 1000, false, true},
      {"a jump backwards, marked", 1000, 0, true, true},
      {"a jump backwards, unmarked", 1000, 0, false, true},
      {"a jump of 10 s, marked", 0, 14, true, true},
      {"a step back of 1 s, marked", 0, 3, true, true},
      {"a splice that the time stamps run across, marked", 0, 4.04, true, true, 1},
      {"a step forwards of 2 s, marked", 0, 6, true, true},
      {"a jump forwards, marked, counters afresh", 0, 1000, true, false},
      {"a jump backwards, marked, counters afresh", 1000, 0, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string first = Piece("testsrc2", c.first_offset), second = Piece("testsrc", c.second_offset);
    const Bytes input = Spliced(ReadFile(first), ReadFile(second), c.marked, c.counted_on);
    for (const size_t block_size : {size_t{1316}, size_t{65'536}}) {
      SCOPED_TRACE(testing::Message() << "blocks of " << block_size);
      RecordingHost host;
      host.PushToEnd(input, block_size);
      ASSERT_EQ(host.pins.size(), 2u);
      std::vector<std::vector<int64_t>> shifts;
      for (const auto& [pid, stream] : {std::pair{kVideoPid, "v:0"}, std::pair{kAudioPid, "a:0"}}) {
        SCOPED_TRACE(stream);
        const RecordingPin& pin = PinOfPid(host, pid);
        EXPECT_TRUE(SameBytes(pin.bytes, Join({StreamBytes(first, stream), StreamBytes(second, stream)})));
        const std::vector<int64_t> times = DecodeTimes(pin);
        ASSERT_EQ(times.size(), ProbedTimes(first, stream, "pts").size() + ProbedTimes(second, stream, "pts").size());
        for (size_t i = 1; i < times.size(); ++i) {
          ASSERT_GT(times[i], times[i - 1]) << "unit " << i;
          ASSERT_LT(times[i] - times[i - 1], kSecond / 2) << "unit " << i;
        }
        shifts.push_back(ShiftsOf(pin));
      }
      // Audio and video go on as far apart as the second piece has them.
      EXPECT_EQ(shifts[0].size(), c.stretches);
      EXPECT_EQ(shifts[0], shifts[1]);
    }
  }
}

}  // namespace
}  // namespace test
