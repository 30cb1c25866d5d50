// The road of a packet. How PID streams come and go is in transport_stream_programs.cpp.
#include "spl/ts/transport_stream.h"

#include <algorithm>
#include <functional>

namespace SPL_TS {

bool TSTransportStream::OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) {
  TSPacketEvent* const packet = event->As<TSPacketHdr>();
  return packet && OnPacket(packet, skip);
}

bool TSTransportStream::OnPacket(TSPacketEvent* event, SPL::SkipInfo* skip) {
  const TSPacketHdr& header = *event->GetHeader();
  skip->skip = header.GetPacketSize();
  Announce(E_TransportStreamState::kPacket, event);
  if (header.HasTransportError()) return false;

  PIDState& state = StateOf(header.GetPID());
  const bool gap = CheckContinuity(header, state);
  if (header.GetAdaptationField().Has(TSAdaptationField::kPCR)) DistributePCR(header);

  const bool is_section_pid = IsSectionPID(*event);
  if (is_section_pid || !state.streams.empty()) {
    std::span<const uint8_t> section;
    const uint8_t delivery = TakePayload(*event, state, is_section_pid, section) | (gap ? kGap : 0);
    // By index, since a stream may add or remove others while it is called.
    for (size_t i = 0, count = state.streams.size(); i < std::min(count, state.streams.size()); ++i) {
      Deliver(*event, delivery, section, *state.streams[i]);
    }
  }
  if (auto_create_ && state.streams.empty()) AutoCreate(*event);
  return true;
}

TSTransportStream::PIDState& TSTransportStream::StateOf(uint16_t pid) {
  std::unique_ptr<PIDState>& state = pids_[pid];
  if (!state) [[unlikely]] {
    state = std::make_unique<PIDState>();
  }
  return *state;
}

bool TSTransportStream::CheckContinuity(const TSPacketHdr& header, PIDState& state) {
  if (header.GetPID() == kNullPid) return false;
  scrambled_packets_ += header.IsScrambled();
  if (!state.continuity.FindGap(header.GetContinuityCounter())) return false;
  ++lost_packets_;
  SPL::BaseEvent gap;
  Announce(E_TransportStreamState::kContinuityGap, &gap);
  return true;
}

void TSTransportStream::DistributePCR(const TSPacketHdr& header) {
  const uint64_t pcr = header.GetAdaptationField().PCR;
  const uint16_t program_number = FindProgramOfPID(header.GetPID());
  OnPCR(program_number, pcr);
  for (const Member& member : members_) {
    if (member.stream->GetProgramNumber() == program_number) member.stream->OnPCR(pcr);
  }
}

uint8_t TSTransportStream::TakePayload(const TSPacketEvent& packet, PIDState& state, bool is_section_pid,
                                       std::span<const uint8_t>& section) {
  const TSPacketHdr& header = *packet.GetHeader();
  if (!header.HasPayload()) return 0;
  const bool is_null = header.GetPID() == kNullPid;
  if (!is_null) {
    // A packet may be sent twice (ISO/IEC 13818-1, 2.4.3.3); its payload counts once.
    const std::span<const uint8_t> payload = GetPayload(packet);
    if (state.continuity.IsDuplicate(payload)) return 0;
    if (state.continuity.Remember(payload, IsInInput(payload))) [[unlikely]] {
      pids_in_input_.push_back(header.GetPID());
    }
  }
  const uint8_t delivery = kPayload | (state.continuity.TakeGap() ? kPayloadFollowsGap : 0);
  if (is_section_pid) {
    ProcessSection(packet, section);
    return delivery | kSectionIsUnitData;
  }
  return is_null ? delivery : delivery | kPayloadIsUnitData;
}

bool TSTransportStream::IsInInput(std::span<const uint8_t> bytes) const {
  const std::less_equal<> not_after;
  return not_after(input_.data(), bytes.data()) &&
         not_after(bytes.data() + bytes.size(), input_.data() + input_.size());
}

void TSTransportStream::ReturnInput() {
  for (const uint16_t pid : pids_in_input_) pids_[pid]->continuity.KeepLent();
  pids_in_input_.clear();
  input_ = {};
}

void TSTransportStream::Deliver(const TSPacketEvent& packet, uint8_t delivery, const std::span<const uint8_t>& section,
                                TSStreamPIDBase& stream) {
  const TSPacketHdr& header = *packet.GetHeader();
  const bool unit_start = header.IsUnitStart();
  const uint32_t size = std::min<uint32_t>(header.GetPacketSize(), packet.GetSize());
  stream.OnPacket(packet.GetPosition(), packet.GetData(), size, delivery & kGap, unit_start, header.GetPID());

  const uint64_t position = packet.GetPosition() + header.GetHeaderLength();
  const bool gap = delivery & kPayloadFollowsGap;
  const uint8_t* const payload = GetPayload(packet).data();
  if (delivery & kPayload) {
    stream.OnPacketPayload(position, payload, header.GetPayloadSize(), gap, unit_start, header.GetPID());
  }
  if (header.IsScrambled()) return stream.MarkScrambled();
  if (!(delivery & (kPayloadIsUnitData | kSectionIsUnitData))) return;
  const uint8_t* const unit = delivery & kSectionIsUnitData ? section.data() : payload;
  const auto unit_size =
      static_cast<uint32_t>(delivery & kSectionIsUnitData ? section.size() : header.GetPayloadSize());
  if (unit_start) {
    stream.OnPESStart(position, unit, unit_size, gap);
  } else {
    stream.OnPESData(position, unit, unit_size, gap);
  }
}

void TSTransportStream::Reset() {
  for (const Member& member : members_) member.stream->Reset();
  for (const auto& state : pids_) {
    if (state) state->continuity.Reset();
  }
  auto_create_ = false;
}

uint64_t TSTransportStream::GetLostCount(uint16_t pid) const {
  return pid < kPidCount && pids_[pid] ? pids_[pid]->continuity.GetGapCount() : 0;
}

}  // namespace SPL_TS
