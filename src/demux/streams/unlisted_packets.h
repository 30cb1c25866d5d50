// The latest packets of the PIDs that carry PES packets but no stream, kept once a transport stream's start-up is over.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "spl/ts/packet.h"
#include "spl/ts/pid_stream_base.h"

namespace DMX::STREAMS {

/// A multiplexer may send a stream's first PES packets on its new PID a little before the PMT that lists it there: the
/// stream that this PMT makes is given them ahead of those that follow, as a stream that a PMT lists late in the
/// start-up is given the earlier packets of the detection buffer. What is kept has a fixed bound, in all and for each
/// PID, and the oldest packet goes first. The memory is taken once, with the first packet kept, and a packet costs
/// the same however many PIDs carry such packets. Packets that are held instead, for a stream that a PMT may make, are
/// held as they come, within the same bounds, and none goes unasked.
class UnlistedPackets {
 public:
  static constexpr size_t kMostPackets = 1'024;
  /// A busy PID that no PMT lists, or lists under a stream_type that gets no stream, leaves room for the others.
  static constexpr size_t kMostPacketsOfPid = kMostPackets / 4;
  /// A packet that lies further behind the multiplex's clock than this, in 90 kHz, is not given to a stream: its PID
  /// has been quiet too long for the packet to open what the PMT lists now. A multiplexer repeats its PMTs at least
  /// twice a second (ETSI TR 101 290, 5.2.1), so a PES packet sent ahead of its PMT lies well within it.
  static constexpr uint64_t kMostClockBehind = 90'000;
  /// The clock goes on by a step of a PID's PCR from its last one up to this, in 90 kHz: five times the longest that
  /// ISO/IEC 13818-1, 2.7.2 allows between two. A longer step, or one back, is a discontinuity or a damaged PCR, which
  /// the clock does not follow: what was kept before it does not age by it.
  static constexpr uint64_t kMostClockStep = 45'000;
  /// Nor one further behind in bytes, which is what tells it before the multiplex has carried a PCR.
  static constexpr uint64_t kMostBytesBehind = 8 * 1024 * 1024;

  /// `most_of_pid` packets of a PID at most, up to `kMostPackets`.
  explicit UnlistedPackets(size_t most_of_pid = kMostPacketsOfPid) : most_of_pid_(most_of_pid) {}
  UnlistedPackets(const UnlistedPackets&) = delete;
  UnlistedPackets& operator=(const UnlistedPackets&) = delete;

  /// Keeps the packet if it carries PES data: of a PID from a unit start whose payload opens with a packet start code
  /// prefix on, until a unit start that opens otherwise. A payload sent twice (ISO/IEC 13818-1, 2.4.3.3) is kept once.
  /// Two PES packets in a row of another stream_id than those kept begin another stream: those before them are
  /// forgotten. A lone one between the PID's own is the PID's own, which a bit error spoilt. So are those before a
  /// packet that the PID's continuity counter says follows a loss: what is given runs on unbroken into the live
  /// packets, since the loss may hide where the stream that the PMT lists began.
  void Keep(const SPL_TS::TSPacketDelivery& delivery);
  /// Holds the packet if it has a payload, and true; or false, holding nothing, where the PID has as many packets as
  /// it may, there is no room, or its oldest lies further behind than a packet that is given.
  bool Hold(const SPL_TS::TSPacketDelivery& delivery);
  /// The multiplex has reached stream position `position`.
  void Pass(uint64_t position) { now_ = std::max(now_, position); }
  /// A PCR of `pid`, which a PMT names as its PCR_PID, has come, as its 90 kHz base. The clock that tells a packet's
  /// age runs on by the steps of each such PID's PCRs, so that it goes on when a programme's PCR_PID goes quiet or
  /// moves; the PIDs of two programmes that both run carry it on as one.
  void Clock(uint16_t pid, uint64_t clock, bool discontinuity);
  /// Gives `stream` the packets of its PID that are kept, oldest first and as they came, and forgets them. Unless
  /// `however_old`, those too far behind are not given.
  void GiveTo(SPL_TS::TSStreamPIDBase& stream, bool however_old = false);
  void Forget(uint16_t pid);
  /// Whether the PID's oldest packet lies further behind than a packet that is given.
  bool IsOverdue(uint16_t pid) const {
    return !pids_.empty() && pids_[pid].oldest != kNone && IsTooOld(pids_[pid].oldest);
  }
  /// Forgets all, for input that does not follow; the memory stays.
  void Clear();

  size_t GetKeptCount() const { return kept_; }
  size_t GetKeptCount(uint16_t pid) const { return pids_.empty() ? 0 : pids_[pid].count; }
  /// The memory taken.
  size_t GetHeldBytes() const { return slots_.capacity() * sizeof(Slot) + pids_.capacity() * sizeof(PidPackets); }

 private:
  using Index = uint16_t;
  static constexpr Index kNone = UINT16_MAX;

  struct Slot {
    uint64_t position;
    uint64_t clock;  // `elapsed_` when it came
    std::array<uint8_t, SPL_TS::kPacketSize> bytes;
    Index newer;  // in the order in which all came; of a free slot, the next free one
    Index older;
    Index next_of_pid;  // the PID's next newer one
    uint16_t pid;
    uint8_t payload_offset;
    bool gap;
    bool payload_gap;
  };
  struct PidPackets {
    Index oldest = kNone;
    Index newest = kNone;
    uint16_t count = 0;
    uint16_t before_odd = 0;  // of `count`, those before the PES packet of `odd_stream_id`
    bool in_pes = false;      // the last unit start opened a PES packet
    bool odd = false;         // the last PES packet has another stream_id than those kept
    uint8_t stream_id = 0;    // of the PES packets kept
    uint8_t odd_stream_id = 0;
  };
  struct ClockPid {
    uint64_t last = 0;                 // its last PCR base that the clock has followed
    uint64_t elapsed = 0;              // the clock at that PCR
    uint64_t unconfirmed = kNoClock;   // its PCR base after that, until the next one confirms it
    uint64_t unconfirmed_elapsed = 0;  // `elapsed_` when that came
    uint64_t heard = 0;                // when that came, in PCRs
    uint16_t pid = SPL_TS::kPidCount;
  };
  /// The PCR_PIDs heard last: a multiplex has one for each programme that it carries, and seldom more than a few
  /// dozen programmes. Beyond, each PID's entry makes room before its next PCR, and only the byte bound is left.
  static constexpr size_t kMostClockPids = 64;
  static constexpr uint64_t kNoClock = UINT64_MAX;  // beyond the 33 bits of a PCR base

  void Allocate();
  bool IsTooOld(Index at) const {
    return slots_[at].position + kMostBytesBehind < now_ || elapsed_ - slots_[at].clock > kMostClockBehind;
  }
  /// Keeps the packet, as the newest of its PID and of all, where there is room.
  void Append(const SPL_TS::TSPacketDelivery& delivery, uint16_t pid);
  bool IsRepeat(const PidPackets& pid, const SPL_TS::TSPacketHdr& header, std::span<const uint8_t> payload) const;
  /// Frees the slot, which is the oldest of its PID.
  void Drop(Index at);

  size_t most_of_pid_;
  std::vector<Slot> slots_;       // empty until the first packet is kept
  std::vector<PidPackets> pids_;  // by PID, likewise
  Index oldest_ = kNone;
  Index newest_ = kNone;
  Index free_ = kNone;
  size_t kept_ = 0;
  uint64_t now_ = 0;      // the stream position that the multiplex has reached
  uint64_t elapsed_ = 0;  // of the multiplex's clock since the first PCR, in 90 kHz
  uint64_t heard_ = 0;    // PCRs
  std::array<ClockPid, kMostClockPids> clock_pids_{};
};

}  // namespace DMX::STREAMS
