// The state that outlasts a packet: the input lent, resets and counts. The road of a packet is in the header, where
// the packet loop can inline it; how PID streams come and go is in transport_stream_programs.cpp.
#include "spl/ts/transport_stream.h"

#include <algorithm>

namespace SPL_TS {

LastPayload& TSTransportStream::AddLast(PIDState& state) {
  state.last = std::make_unique<LastPayload>();
  return *state.last;
}

void TSTransportStream::DistributePCR(const TSPacketEvent& packet) {
  const TSPacketHdr& header = *packet.GetHeader();
  OnPCRPacket(packet);
  const uint64_t pcr = header.GetAdaptationField().PCR;
  const uint16_t program_number = FindProgramOfPID(header.GetPID());
  OnPCR(program_number, pcr);
  for (const Member& member : members_) {
    if (member.stream->GetProgramNumber() == program_number) member.stream->OnPCR(pcr);
  }
}

bool TSTransportStream::HoldInDoubt(const TSPacketEvent& packet, PIDState& state) {
  const TSPacketHdr& header = *packet.GetHeader();
  if (state.streams.empty() || !state.last || IsSectionPID(header.GetPID())) return false;
  if (header.GetAdaptationField().Has(TSAdaptationField::kDiscontinuity)) return false;
  if (!std::ranges::all_of(state.streams, &TSStreamPIDBase::LetsDoubtedPacketsWait)) return false;
  state.continuity.Doubt();
  HeldPacket& held = held_.emplace_back();
  held.header = header;
  held.position = packet.GetPosition();
  std::copy_n(packet.GetData(), kPacketSize, held.bytes.begin());
  return true;
}

void TSTransportStream::ReleaseHeld(PIDState& state, uint16_t pid, uint8_t counter) {
  const bool confirmed = state.continuity.Confirms(counter);
  const auto held = std::ranges::find(held_, pid, [](const HeldPacket& packet) { return packet.header.GetPID(); });
  if (held != held_.end()) TakeHeld(static_cast<size_t>(held - held_.begin()), state, confirmed);
}

void TSTransportStream::ReleaseOverdue(uint64_t position) {
  for (size_t i = held_.size(); i-- > 0;) {
    if (position <= held_[i].position + kLongestDoubt) continue;
    PIDState& state = StateOf(held_[i].header.GetPID());
    state.continuity.Vouch();
    TakeHeld(i, state, true);
  }
}

void TSTransportStream::TakeHeld(size_t index, PIDState& state, bool route) {
  HeldPacket packet = held_[index];
  held_[index] = held_.back();
  held_.pop_back();
  if (!route) return;
  const TSPacketEvent event(&packet.header, packet.position, packet.bytes.data(), kPacketSize, false);
  Route(event, state, true);
}

void TSTransportStream::DeliverSections(PIDState& state, const TSPacketDelivery& delivery) {
  // A stream made for a PMT's entry takes PES packets. On a PID that the current PAT names for a PMT it would take
  // the sections for them, and so gets the packets only: it is of a PMT that the PAT has replaced, or of one that
  // contradicts it.
  const uint16_t pid = delivery.packet.GetHeader()->GetPID();
  TSPacketDelivery packet_only = delivery;
  packet_only.has_unit = false;
  const bool of_pmts = IsNamedForPMT(pid);
  // By index, and the members looked up afresh, since a stream may add or remove others while it is called.
  const std::vector<TSStreamPIDBase*>& streams = state.streams;
  const size_t count = streams.size();
  for (size_t i = 0; i < count && streams.begin() + i < streams.end(); ++i) {
    TSStreamPIDBase* const stream = streams[i];
    bool listed = false;
    for (auto member = std::ranges::lower_bound(members_, pid, {}, &Member::pid);
         of_pmts && !listed && member != members_.end() && member->pid == pid; ++member) {
      listed = member->stream == stream && member->listed;
    }
    stream->OnDelivery(listed ? packet_only : delivery);
  }
}

void TSTransportStream::ReturnInput() {
  for (const uint16_t pid : pids_in_input_) pids_[pid].last->KeepLent();
  pids_in_input_.clear();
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
  auto_create_ = false;
}

void TSTransportStream::EndInput() {
  for (const HeldPacket& packet : held_) pids_[packet.header.GetPID()].continuity.Dismiss();
  held_.clear();
}

TSTransportStream::Counts TSTransportStream::GetCounts() const {
  Counts counts{lost_packets_, scrambled_packets_, std::vector<uint64_t>(kPidCount)};
  for (uint32_t pid = 0; pid < kPidCount; ++pid) counts.gaps[pid] = pids_[pid].continuity.GetGapCount();
  return counts;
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
