// The state that outlasts a packet: the input lent, resets and counts. The road of a packet is in the header, where
// the packet loop can inline it; how PID streams come and go is in transport_stream_programs.cpp.
#include "spl/ts/transport_stream.h"

#include <algorithm>

namespace SPL_TS {

LastPayload& TSTransportStream::AddLast(PIDState& state) {
  state.last = std::make_unique<LastPayload>();
  NoteStreams(state);
  return *state.last;
}

void TSTransportStream::DistributePCR(const TSPacketEvent& packet) {
  const TSPacketHdr& header = *packet.GetHeader();
  OnPCRPacket(packet);
  const uint64_t pcr = header.GetAdaptationField().PCR;
  const uint16_t program_number = FindProgramOfPID(header.GetPID());
  StateOf(header.GetPID()).clock = true;
  OnPCR(program_number, pcr);
  for (const Member& member : members_) {
    if (member.stream->GetProgramNumber() == program_number) member.stream->OnPCR(pcr);
  }
}

bool TSTransportStream::MayHold(const TSPacketEvent& packet, const PIDState& state) {
  const TSPacketHdr& header = *packet.GetHeader();
  if (IsSectionPID(header.GetPID())) return false;
  if (header.GetAdaptationField().Has(TSAdaptationField::kDiscontinuity)) return false;
  // Of a PID that carries a clock and nothing that is used, only the PCR is at stake.
  if (state.streams.empty()) return state.clock;
  // Before the PID's first unit start its packets carry nothing that can be delivered: the first unit start goes on,
  // whichever count it breaks, and a packet that continued those before would lose its unit.
  if (header.IsUnitStart() && !state.continuity.HasBegun()) return false;
  if (!state.last) return false;
  return std::ranges::all_of(state.streams, &TSStreamPIDBase::LetsDoubtedPacketsWait);
}

bool TSTransportStream::HoldInDoubt(const TSPacketEvent& packet, PIDState& state) {
  if (!MayHold(packet, state)) return false;
  state.continuity.Doubt();
  HeldPacket& held = held_.emplace_back();
  held.header = *packet.GetHeader();
  held.position = packet.GetPosition();
  std::copy_n(packet.GetData(), kPacketSize, held.bytes.begin());
  NoteHeld();
  return true;
}

void TSTransportStream::OnUnsettledPacket(const TSPacketEvent& packet, uint16_t pid, PIDState& state) {
  if (state.continuity.IsInDoubt()) ReleaseHeld(packet, state);
  bool gap = false;
  const bool counted = CountPacket(*packet.GetHeader(), pid, state, gap);
  if (!gap || !HoldInDoubt(packet, state)) Admit(packet, pid, state, gap);
  if (counted) OnCountsChanged(pid);
}

void TSTransportStream::OnBrokenCount(const TSPacketEvent& packet, uint16_t pid, PIDState& state) {
  if (!HoldInDoubt(packet, state)) Admit(packet, pid, state, true);
}

void TSTransportStream::ReleaseHeld(const TSPacketEvent& packet, PIDState& state) {
  const TSPacketHdr& header = *packet.GetHeader();
  // Until the packet is held with those still in doubt, or none is left.
  while (state.continuity.IsInDoubt()) {
    const ContinuityTracker::Verdict verdict =
        state.continuity.Judge(header.GetContinuityCounter(), header.HasPayload(), MayHold(packet, state));
    if (verdict.judged == 0) return;
    TakeHeld(header.GetPID(), state, verdict);
  }
}

void TSTransportStream::NoteHeld() {
  overdue_after_ = UINT64_MAX;
  for (const HeldPacket& held : held_) overdue_after_ = std::min(overdue_after_, held.position + kLongestDoubt);
  NotePlainBound();
}

void TSTransportStream::ReleaseOverdue(uint64_t position) {
  const auto overdue = [position](const HeldPacket& packet) { return position > packet.position + kLongestDoubt; };
  for (auto held = std::ranges::find_if(held_, overdue); held != held_.end();
       held = std::ranges::find_if(held_, overdue)) {
    const uint16_t pid = held->header.GetPID();
    PIDState& state = StateOf(pid);
    TakeHeld(pid, state, JudgeUnfollowed(state));
  }
}

ContinuityTracker::Verdict TSTransportStream::JudgeUnfollowed(const PIDState& state) {
  // A PID without streams is held for its clock alone. Its packets carry no payload, so that their counter stands
  // still (ISO/IEC 13818-1, 2.4.3.3) and no loss moves it: one that has moved it is another PID's, and its PCR
  // would make the clock leap. Were it one of a PID with a payload that is not used, its PCR is one of many.
  if (state.streams.empty()) return state.continuity.Dismiss();
  return state.continuity.JudgeAlone();
}

void TSTransportStream::TakeHeld(uint16_t pid, PIDState& state, const ContinuityTracker::Verdict& verdict) {
  // Out first, in the order in which they came: a stream that a packet reaches may add or remove others.
  std::array<HeldPacket, ContinuityTracker::kMostDoubted> packets;
  size_t count = 0;
  for (size_t i = 0; i < held_.size();) {
    if (held_[i].header.GetPID() != pid || count == packets.size()) {
      ++i;
      continue;
    }
    packets[count++] = held_[i];
    held_[i] = held_.back();
    held_.pop_back();
  }
  std::sort(packets.begin(), packets.begin() + static_cast<ptrdiff_t>(count),
            [](const HeldPacket& a, const HeldPacket& b) { return a.position < b.position; });
  // A verdict that judges none only bids the caller wait; were one to come here, the packets would go.
  const size_t judged = verdict.judged > 0 ? std::min(count, static_cast<size_t>(verdict.judged)) : count;
  for (size_t i = judged; i < count; ++i) held_.push_back(packets[i]);
  NoteHeld();
  state.continuity.Settle();
  for (size_t i = 0; i < judged; ++i) {
    if (!verdict.own[i]) continue;
    HeldPacket& packet = packets[i];
    state.continuity.Resume(packet.header.GetContinuityCounter());
    const TSPacketEvent event(&packet.header, packet.position, packet.bytes.data(), kPacketSize, false);
    Admit(event, pid, state, true);
  }
  if (judged < count) state.continuity.Redoubt(packets[judged].header.GetContinuityCounter());
}

void TSTransportStream::AutoCreateBehind(uint64_t position, const uint8_t* data, uint32_t available, uint8_t stride,
                                         PIDState& state) {
  // The packet's event as the consumer would have made it.
  TSPacketHdr header;
  header.SetPacketSize(stride);
  header.ParseInStep(data, available);
  const TSPacketEvent event(&header, position, data, available, false);
  AutoCreate(event, state, false);
}

void TSTransportStream::RouteOtherwise(const TSPacketEvent& packet, uint16_t pid, PIDState& state, bool gap) {
  const bool is_section_pid = state.Routes(PIDState::kMayReadSections) && IsSectionPID(pid);
  // Also where another programme's stream of the PID is fed already: a PID may serve several programmes.
  if (state.Routes(PIDState::kRefused) && !is_section_pid && packet.GetHeader()->HasPayload()) AdmitRefused(pid, state);
  if (is_section_pid || !state.streams.empty()) {
    TSPacketDelivery delivery{.packet = packet, .gap = gap};
    TakePayload(packet, pid, state, is_section_pid, delivery);
    if (is_section_pid && !state.streams.empty()) {
      DeliverSections(state, delivery);
    } else if (state.Routes(PIDState::kSortsPackets) ||
               (state.Routes(PIDState::kSortsUnitStarts) && packet.GetHeader()->IsUnitStart())) {
      DeliverSorted(delivery);
    } else {
      DeliverToStreams(state, delivery);
    }
  } else {
    if (offers_packets_without_stream_) OfferPacketWithoutStream(packet, state, gap);
    if (KeepsEarlyPMTs()) KeepEarlyPMT(packet);
  }
}

void TSTransportStream::DeliverSections(PIDState& state, const TSPacketDelivery& delivery) {
  // A stream made for a PMT's entry takes PES packets. On a PID that the current PAT names for a PMT it would take
  // the sections for them, and so gets the packets only: it is of a PMT that the PAT has replaced, or of one that
  // contradicts it. Their payload is another table's, not the stream's: counted as its own, it would keep the stream,
  // which has nothing to give out, from making way once its programme has gone.
  const uint16_t pid = delivery.packet.GetHeader()->GetPID();
  TSPacketDelivery packet_only = delivery;
  packet_only.has_payload = packet_only.has_unit = false;
  const bool of_pmts = IsNamedForPMT(pid);
  // By index, and the members looked up afresh, since a stream may add or remove others while it is called.
  const std::vector<TSStreamPIDBase*>& streams = state.streams;
  const size_t count = streams.size();
  for (size_t i = 0; i < count && streams.begin() + i < streams.end(); ++i) {
    TSStreamPIDBase* const stream = streams[i];
    if (stream->IsSuperseded()) [[unlikely]] {
      continue;
    }
    bool listed = false;
    for (auto member = std::ranges::lower_bound(members_, pid, {}, &Member::pid);
         of_pmts && !listed && member != members_.end() && member->pid == pid; ++member) {
      listed = member->stream == stream && member->listed;
    }
    stream->OnDelivery(listed ? packet_only : delivery);
  }
}

void TSTransportStream::OfferPacketWithoutStream(const TSPacketEvent& packet, PIDState& state, bool gap) {
  const TSPacketHdr& header = *packet.GetHeader();
  if (header.GetPID() == kNullPid) return;
  TSPacketDelivery delivery{.packet = packet, .gap = gap};
  if (header.HasPayload()) {
    delivery.has_payload = delivery.has_unit = true;
    delivery.payload_gap = state.continuity.TakeGap();
    delivery.unit = GetPayload(packet);
  }
  OnPacketWithoutStream(delivery);
}

void TSTransportStream::ReturnInput() {
  for (const uint16_t pid : std::span(pids_in_input_).first(pids_in_input_count_)) pids_[pid].last->KeepLent();
  pids_in_input_count_ = 0;
  input_ = {};
}

void TSTransportStream::Reset() {
  for (const Member& member : members_) member.stream->Reset();
  for (PIDState& state : pids_) {
    state.continuity.Reset();
    if (state.last) state.last->Reset();
    // What follows need not continue the packets before.
    state.unlisted_seen = false;
    state.unlisted_start = SPL::ESType::kNone;
    if (state.cut_start) state.cut_start->size = 0;
  }
  held_.clear();
  NoteHeld();
  auto_create_ = false;
  // The streams have seen no payload now.
  AskLetGoAgain();
}

void TSTransportStream::EndInput() {
  while (!held_.empty()) {
    const uint16_t pid = held_.front().header.GetPID();
    PIDState& state = StateOf(pid);
    TakeHeld(pid, state, JudgeUnfollowed(state));
  }
}

void TSTransportStream::GetCounts(Counts& counts) const {
  counts.lost = lost_packets_;
  counts.scrambled = scrambled_packets_;
  counts.gaps.resize(kPidCount);
  for (uint32_t pid = 0; pid < kPidCount; ++pid) counts.gaps[pid] = pids_[pid].continuity.GetGapCount();
}

void TSTransportStream::SetCounts(const Counts& counts) {
  lost_packets_ = counts.lost;
  scrambled_packets_ = counts.scrambled;
  for (uint32_t pid = 0; pid < kPidCount && pid < counts.gaps.size(); ++pid) {
    pids_[pid].continuity.SetGapCount(counts.gaps[pid]);
  }
}

uint64_t TSTransportStream::GetLostCount(uint16_t pid) const {
  return pid < kPidCount ? pids_[pid].continuity.GetGapCount() : 0;
}

}  // namespace SPL_TS
