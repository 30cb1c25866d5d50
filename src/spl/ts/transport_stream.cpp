// The state that outlasts a packet: the input lent, resets and counts. The road of a packet is in the header, where
// the packet loop can inline it; how PID streams come and go is in transport_stream_programs.cpp.
#include "spl/ts/transport_stream.h"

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
  }
  auto_create_ = false;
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
