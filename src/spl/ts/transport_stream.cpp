// The road of a packet. How PID streams come and go is in transport_stream_programs.cpp.
#include "spl/ts/transport_stream.h"

#include <algorithm>
#include <functional>

namespace SPL_TS {

bool TSTransportStream::OnPacket(TSPacketEvent* event, SPL::SkipInfo* skip) {
  const TSPacketHdr& header = *event->GetHeader();
  skip->skip = header.GetPacketSize();
  Announce(E_TransportStreamState::kPacket, event);
  if (header.HasTransportError()) return false;

  PIDState& state = StateOf(header.GetPID());
  bool gap = false;
  const bool counted = CountPacket(header, state, gap);
  if (header.GetAdaptationField().Has(TSAdaptationField::kPCR)) DistributePCR(*event);

  const bool is_section_pid = IsSectionPID(*event);
  if (is_section_pid || !state.streams.empty()) {
    TSPacketDelivery delivery{.packet = *event, .gap = gap};
    TakePayload(*event, state, is_section_pid, delivery);
    // By index, since a stream may add or remove others while it is called.
    for (size_t i = 0, count = state.streams.size(); i < std::min(count, state.streams.size()); ++i) {
      state.streams[i]->OnDelivery(delivery);
    }
  }
  if (auto_create_ && state.streams.empty()) AutoCreate(*event);
  if (counted) [[unlikely]] {
    OnCountsChanged(header.GetPID());
  }
  return true;
}

TSTransportStream::PIDState& TSTransportStream::AddState(uint16_t pid) {
  pids_[pid] = std::make_unique<PIDState>();
  return *pids_[pid];
}

inline bool TSTransportStream::CountPacket(const TSPacketHdr& header, PIDState& state, bool& gap) {
  if (header.GetPID() == kNullPid) return false;
  const bool scrambled = header.IsScrambled();
  scrambled_packets_ += scrambled;
  gap = state.continuity.FindGap(header.GetContinuityCounter());
  if (!gap) return scrambled;
  ++lost_packets_;
  SPL::BaseEvent lost;
  Announce(E_TransportStreamState::kContinuityGap, &lost);
  return true;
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

inline void TSTransportStream::TakePayload(const TSPacketEvent& packet, PIDState& state, bool is_section_pid,
                                           TSPacketDelivery& delivery) {
  const TSPacketHdr& header = *packet.GetHeader();
  if (!header.HasPayload()) return;
  const bool is_null = header.GetPID() == kNullPid;
  const std::span<const uint8_t> payload = GetPayload(packet);
  if (!is_null) {
    // A packet may be sent twice (ISO/IEC 13818-1, 2.4.3.3); its payload counts once.
    if (state.continuity.IsDuplicate(payload)) return;
    if (state.continuity.Remember(payload, IsInInput(payload))) [[unlikely]] {
      pids_in_input_.push_back(header.GetPID());
    }
  }
  delivery.has_payload = true;
  delivery.payload_gap = state.continuity.TakeGap();
  if (is_section_pid) {
    ProcessSection(packet, delivery.unit);
    delivery.has_unit = true;
  } else if (!is_null) {
    delivery.unit = payload;
    delivery.has_unit = true;
  }
}

inline bool TSTransportStream::IsInInput(std::span<const uint8_t> bytes) const {
  const std::less_equal<> not_after;
  return not_after(input_.data(), bytes.data()) &&
         not_after(bytes.data() + bytes.size(), input_.data() + input_.size());
}

void TSTransportStream::ReturnInput() {
  for (const uint16_t pid : pids_in_input_) pids_[pid]->continuity.KeepLent();
  pids_in_input_.clear();
  input_ = {};
}

void TSTransportStream::Reset() {
  for (const Member& member : members_) member.stream->Reset();
  for (const auto& state : pids_) {
    if (state) state->continuity.Reset();
  }
  auto_create_ = false;
}

TSTransportStream::Counts TSTransportStream::GetCounts() const {
  Counts counts{lost_packets_, scrambled_packets_, std::vector<uint64_t>(kPidCount)};
  for (uint32_t pid = 0; pid < kPidCount; ++pid) {
    if (pids_[pid]) counts.gaps[pid] = pids_[pid]->continuity.GetGapCount();
  }
  return counts;
}

void TSTransportStream::SetCounts(const Counts& counts) {
  lost_packets_ = counts.lost;
  scrambled_packets_ = counts.scrambled;
  for (uint32_t pid = 0; pid < kPidCount && pid < counts.gaps.size(); ++pid) {
    if (pids_[pid]) pids_[pid]->continuity.SetGapCount(counts.gaps[pid]);
  }
}

uint64_t TSTransportStream::GetLostCount(uint16_t pid) const {
  return pid < kPidCount && pids_[pid] ? pids_[pid]->continuity.GetGapCount() : 0;
}

}  // namespace SPL_TS
