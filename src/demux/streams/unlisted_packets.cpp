#include "demux/streams/unlisted_packets.h"

#include "spl/frame/consumer.h"
#include "spl/frame/start_code_parser.h"

namespace DMX::STREAMS {
namespace {

using SPL_TS::TSPacketDelivery;
using SPL_TS::TSPacketHdr;

/// The start code prefix of a PES header survives a bit error in its stream_id. A payload too short to hold it may
/// begin a header that the PID's next packet completes.
bool MayBeginPesPacket(std::span<const uint8_t> payload) {
  return payload.size() < SPL::kStartCodePrefixSize || SPL::IsStartCodePrefix(payload.data());
}

}  // namespace

void UnlistedPackets::Allocate() {
  slots_.resize(kMostPackets);
  pids_.resize(SPL_TS::kPidCount);
  for (size_t at = 0; at < kMostPackets; ++at)
    slots_[at].newer = at + 1 < kMostPackets ? static_cast<Index>(at + 1) : kNone;
  free_ = 0;
}

void UnlistedPackets::Keep(const TSPacketDelivery& delivery) {
  const SPL_TS::TSPacketEvent& packet = delivery.packet;
  const TSPacketHdr& header = *packet.GetHeader();
  Pass(packet.GetPosition());
  if (!delivery.has_payload || packet.GetSize() < SPL_TS::kPacketSize) return;
  const uint16_t pid = header.GetPID();
  if ((delivery.gap || delivery.payload_gap) && !pids_.empty()) {
    Forget(pid);
    pids_[pid].in_pes = false;
  }
  if (header.IsUnitStart()) {
    if (!MayBeginPesPacket(delivery.unit)) {
      // What the PID carried before is of another kind.
      if (!pids_.empty()) {
        Forget(pid);
        pids_[pid].in_pes = false;
      }
      return;
    }
    if (pids_.empty()) Allocate();
    PidPackets& started = pids_[pid];
    if (delivery.unit.size() > SPL::kStartCodePrefixSize) {
      const uint8_t stream_id = delivery.unit[SPL::kStartCodePrefixSize];
      if (stream_id == started.stream_id || started.count == 0) {
        started.stream_id = stream_id;
        started.odd = false;
      } else if (started.odd && stream_id == started.odd_stream_id) {
        // The stream_id holds: another stream began with the PES packet before.
        for (uint16_t left = started.before_odd; left > 0; --left) Drop(started.oldest);
        started.stream_id = stream_id;
        started.odd = false;
      } else {
        started.odd = true;
        started.odd_stream_id = stream_id;
        started.before_odd = started.count;
      }
    }
    started.in_pes = true;
  } else if (pids_.empty() || !pids_[pid].in_pes) {
    return;
  }
  PidPackets& of_pid = pids_[pid];
  if (IsRepeat(of_pid, header, delivery.unit)) return;
  if (of_pid.count == most_of_pid_) {
    Drop(of_pid.oldest);
  } else if (free_ == kNone) {
    Drop(oldest_);
  }
  Append(delivery, pid);
}

bool UnlistedPackets::Hold(const TSPacketDelivery& delivery) {
  const SPL_TS::TSPacketEvent& packet = delivery.packet;
  Pass(packet.GetPosition());
  if (!delivery.has_payload || packet.GetSize() < SPL_TS::kPacketSize) return true;
  if (pids_.empty()) Allocate();
  const uint16_t pid = packet.GetHeader()->GetPID();
  const PidPackets& of_pid = pids_[pid];
  if (of_pid.count == most_of_pid_ || free_ == kNone || (of_pid.oldest != kNone && IsTooOld(of_pid.oldest))) {
    return false;
  }
  Append(delivery, pid);
  return true;
}

void UnlistedPackets::Append(const TSPacketDelivery& delivery, uint16_t pid) {
  const SPL_TS::TSPacketEvent& packet = delivery.packet;
  PidPackets& of_pid = pids_[pid];
  const Index at = free_;
  Slot& slot = slots_[at];
  free_ = slot.newer;
  std::copy_n(packet.GetData(), SPL_TS::kPacketSize, slot.bytes.begin());
  slot.position = packet.GetPosition();
  slot.pid = pid;
  slot.payload_offset = packet.GetHeader()->GetHeaderLength();
  slot.gap = delivery.gap;
  slot.payload_gap = delivery.payload_gap;
  slot.clock = elapsed_;
  slot.newer = slot.next_of_pid = kNone;
  slot.older = newest_;
  (newest_ == kNone ? oldest_ : slots_[newest_].newer) = at;
  newest_ = at;
  (of_pid.newest == kNone ? of_pid.oldest : slots_[of_pid.newest].next_of_pid) = at;
  of_pid.newest = at;
  ++of_pid.count;
  ++kept_;
}

bool UnlistedPackets::IsRepeat(const PidPackets& pid, const TSPacketHdr& header,
                               std::span<const uint8_t> payload) const {
  if (pid.newest == kNone) return false;
  const Slot& last = slots_[pid.newest];
  // The counter alone would not tell: some multiplexers never advance it.
  constexpr uint8_t kCounterBits = 0x0F;
  return (last.bytes[3] & kCounterBits) == header.GetContinuityCounter() &&
         std::ranges::equal(payload, std::span(last.bytes).subspan(last.payload_offset));
}

void UnlistedPackets::GiveTo(SPL_TS::TSStreamPIDBase& stream, bool however_old) {
  const uint16_t pid = stream.GetPID();
  if (pids_.empty()) return;
  SPL::HeaderSlot<TSPacketHdr> header;
  // Both measures of age grow towards the oldest: those too far behind are the first, and what is given runs on
  // unbroken.
  Index at = pids_[pid].oldest;
  while (at != kNone && !however_old && IsTooOld(at)) at = slots_[at].next_of_pid;
  for (; at != kNone; at = slots_[at].next_of_pid) {
    const Slot& slot = slots_[at];
    const SPL_TS::TSPacketEvent* const packet = header.Parse(slot.position, slot.bytes.data(), SPL_TS::kPacketSize);
    if (!packet) continue;
    stream.OnDelivery({.packet = *packet,
                       .unit = SPL_TS::GetPayload(*packet),
                       .gap = slot.gap,
                       .payload_gap = slot.payload_gap,
                       .has_payload = true,
                       .has_unit = true});
  }
  Forget(pid);
}

// A PCR is followed once the next one goes on from it, so that one that a bit error spoilt, forward or back, moves the
// clock by no more than the step to it from the last good one.
void UnlistedPackets::Clock(uint16_t pid, uint64_t clock, bool discontinuity) {
  // The 33 bits of program_clock_reference_base wrap (ISO/IEC 13818-1, 2.4.3.5).
  constexpr uint64_t kClockMask = (uint64_t{1} << 33) - 1;
  const auto step = [](uint64_t from, uint64_t to) { return (to - from) & kClockMask; };
  ClockPid* of_pid = std::ranges::find(clock_pids_, pid, &ClockPid::pid);
  if (of_pid == clock_pids_.end() || discontinuity) {
    // The one heard least lately makes room.
    if (of_pid == clock_pids_.end()) of_pid = std::ranges::min_element(clock_pids_, {}, &ClockPid::heard);
    *of_pid = {.last = clock, .elapsed = elapsed_, .heard = ++heard_, .pid = pid};
    return;
  }
  if (const uint64_t before = of_pid->unconfirmed; before != kNoClock && step(before, clock) <= kMostClockStep) {
    if (step(of_pid->last, before) <= kMostClockStep) {
      const uint64_t own = of_pid->elapsed + step(of_pid->last, before);
      elapsed_ = std::max(elapsed_, own);
      of_pid->last = before;
      of_pid->elapsed = std::max(own, of_pid->unconfirmed_elapsed);
    } else if (step(of_pid->last, clock) > kMostClockStep) {
      // The clock jumped there, unmarked: not followed, but from there on.
      of_pid->last = before;
      of_pid->elapsed = of_pid->unconfirmed_elapsed;
    }  // else the PCR before was spoilt
  }
  of_pid->unconfirmed = clock;
  of_pid->unconfirmed_elapsed = elapsed_;
  of_pid->heard = ++heard_;
}

void UnlistedPackets::Forget(uint16_t pid) {
  if (pids_.empty()) return;
  while (pids_[pid].oldest != kNone) Drop(pids_[pid].oldest);
  pids_[pid].odd = false;
}

void UnlistedPackets::Drop(Index at) {
  Slot& slot = slots_[at];
  PidPackets& of_pid = pids_[slot.pid];
  of_pid.oldest = slot.next_of_pid;
  if (of_pid.oldest == kNone) of_pid.newest = kNone;
  --of_pid.count;
  if (of_pid.before_odd > 0) --of_pid.before_odd;
  (slot.older == kNone ? oldest_ : slots_[slot.older].newer) = slot.newer;
  (slot.newer == kNone ? newest_ : slots_[slot.newer].older) = slot.older;
  slot.newer = free_;
  free_ = at;
  --kept_;
}

void UnlistedPackets::Clear() {
  while (oldest_ != kNone) Drop(oldest_);
  for (PidPackets& pid : pids_) pid.in_pes = pid.odd = false;
  now_ = 0;
  elapsed_ = heard_ = 0;
  clock_pids_ = {};
}

}  // namespace DMX::STREAMS
