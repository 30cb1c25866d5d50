// An endless transport stream for long runs: laps of video, audio and tables whose clocks keep counting, and the
// faults of a live link that can be cut into any lap.
#pragma once

#include <array>
#include <cstdint>

#include "support/bytes.h"

namespace test {

class SoakStream {
 public:
  static constexpr uint16_t kVideoPid = 0x100;
  static constexpr uint16_t kAudioPid = 0x101;
  /// Carried only while the PMT lists it.
  static constexpr uint16_t kExtraAudioPid = 0x102;
  static constexpr uint16_t kPmtPid = 0x1000;
  /// 90 kHz ticks.
  static constexpr int64_t kTicksPerSecond = 90'000;
  static constexpr int64_t kVideoFrameTicks = 3600;  // 25 Hz
  static constexpr int64_t kAudioFrameTicks = 2160;  // 1152 samples at 48 kHz
  static constexpr int64_t kLapTicks = 3 * kTicksPerSecond;
  /// How far the time stamps run ahead of the PCR and of the packets' place in the lap.
  static constexpr int64_t kDecodeDelayTicks = 18'000;
  static constexpr int64_t kWrapTicks = int64_t{1} << 33;

  /// `first_ticks` is the clock of the first lap, unwrapped.
  explicit SoakStream(int64_t first_ticks);

  /// The next lap with every packet intact, and its unwrapped clock at the start.
  ByteSpan NextLap();
  int64_t lap_start() const { return lap_start_; }
  /// The unwrapped time of the packet at `offset` in the current lap.
  int64_t TimeAt(size_t offset) const { return lap_start_ + times_[with_extra_][offset / 188]; }

  /// Lists the extra audio stream from the next lap on, or no longer, with a new PMT version.
  void SetExtraAudio(bool on);
  bool extra_audio() const { return with_extra_; }
  size_t lap_packets() const { return laps_[with_extra_].size() / 188; }

 private:
  /// The lap of each PMT, its times at 0, and the time of each of its packets.
  std::array<Bytes, 2> laps_;
  std::array<std::vector<int64_t>, 2> times_;
  /// Each PMT version of each lap, as a whole packet.
  std::array<std::array<Bytes, 32>, 2> pmts_;
  Bytes lap_;
  std::array<uint8_t, 0x2000> continuity_{};
  int64_t next_start_;
  int64_t lap_start_ = 0;
  bool with_extra_ = false;
  uint8_t version_ = 0;
};

/// A live multiplex that keeps changing: every kChangeLaps the PAT and the PMTs take a new version, and the next of
/// four line-ups comes, in which the first programme's streams move to other PIDs and back, and a second programme
/// comes and goes. Its laps are as long as those of `SoakStream`, and its clocks keep counting in the same way.
class ChangingMultiplex {
 public:
  static constexpr int64_t kChangeLaps = 25;  // 75 s
  static constexpr uint16_t kSecondPmtPid = 0x1010;

  explicit ChangingMultiplex(int64_t first_ticks);

  /// The next lap, its tables of the line-up that is due, with packets lost, repeated, corrupted or out of step in some
  /// laps and bit errors in others, as `lap` chooses.
  ByteSpan NextLap();

 private:
  static constexpr int kLineUps = 4;
  static constexpr int kVersions = 32;

  /// The lap of each line-up, and each version of its PAT and PMTs, as whole packets.
  std::array<Bytes, kLineUps> laps_;
  std::array<std::array<Bytes, kVersions>, kLineUps> pats_, first_pmts_, second_pmts_;
  Bytes lap_;
  std::array<uint8_t, 0x2000> continuity_{};
  int64_t next_start_;
  int64_t index_ = 0;
};

/// What happened to the bytes of one lap, at the unwrapped time `at`.
struct Fault {
  enum class Kind { kLost, kRepeated, kCorrupted, kJunk, kBitErrors, kPmtChange, kRestart, kFlush, kPause };
  /// The kinds that `DamageLap` makes.
  static constexpr int kDamages = 4;
  Kind kind;
  int64_t at;
  /// The play time, in 90 kHz ticks, that the fault may take out of a stream.
  int64_t gap;
  /// The one stream that it may touch, or 0 for any.
  uint16_t pid = 0;
};

const char* NameOf(Fault::Kind kind);

/// Cuts packets out of `lap`, sends some twice, flips bytes or slips in bytes that belong to no packet, at a place
/// that `seed` chooses.
Fault DamageLap(Bytes& lap, const SoakStream& stream, Fault::Kind kind, uint32_t seed);

/// A burst of bit errors over the whole of `lap`: one to three bits flipped in one packet of every `period`, headers
/// included, where `seed` chooses. Its gap is the lap.
Fault FlipBits(Bytes& lap, const SoakStream& stream, size_t period, uint32_t seed);

}  // namespace test
