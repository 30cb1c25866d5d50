// The road of a packet. How PID streams come and go is in transport_stream_programs.cpp.
#include "spl/ts/transport_stream.h"

#include <algorithm>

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
    Delivery delivery = TakePayload(*event, state, is_section_pid);
    delivery.gap = gap;
    // By index, since a stream may add or remove others while it is called.
    for (size_t i = 0, count = state.streams.size(); i < std::min(count, state.streams.size()); ++i) {
      Deliver(*event, delivery, *state.streams[i]);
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

TSTransportStream::Delivery TSTransportStream::TakePayload(const TSPacketEvent& packet, PIDState& state,
                                                           bool is_section_pid) {
  const TSPacketHdr& header = *packet.GetHeader();
  const bool is_null = header.GetPID() == kNullPid;
  // A packet may be sent twice (ISO/IEC 13818-1, 2.4.3.3); its payload counts once.
  if (!header.HasPayload() || (!is_null && state.continuity.IsDuplicate(packet))) return {};
  Delivery delivery{.has_payload = true,
                    .payload_follows_gap = state.continuity.TakeGap(),
                    .has_unit_data = is_section_pid || !is_null,
                    .unit_data = GetPayload(packet)};
  if (is_section_pid) {
    std::span<const uint8_t> section;
    ProcessSection(packet, section);
    delivery.unit_data = section;
  }
  return delivery;
}

void TSTransportStream::Deliver(const TSPacketEvent& packet, const Delivery& delivery, TSStreamPIDBase& stream) {
  const TSPacketHdr& header = *packet.GetHeader();
  const bool unit_start = header.IsUnitStart();
  const uint32_t size = std::min<uint32_t>(header.GetPacketSize(), packet.GetSize());
  stream.OnPacket(packet.GetPosition(), packet.GetData(), size, delivery.gap, unit_start, header.GetPID());

  const uint64_t position = packet.GetPosition() + header.GetHeaderLength();
  const bool gap = delivery.payload_follows_gap;
  if (delivery.has_payload) {
    stream.OnPacketPayload(position, GetPayload(packet).data(), header.GetPayloadSize(), gap, unit_start,
                           header.GetPID());
  }
  if (header.IsScrambled()) return stream.MarkScrambled();
  if (!delivery.has_unit_data) return;
  const auto unit_size = static_cast<uint32_t>(delivery.unit_data.size());
  if (unit_start) {
    stream.OnPESStart(position, delivery.unit_data.data(), unit_size, gap);
  } else {
    stream.OnPESData(position, delivery.unit_data.data(), unit_size, gap);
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
