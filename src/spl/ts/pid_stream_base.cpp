#include "spl/ts/pid_stream_base.h"

#include <cstdlib>

namespace SPL_TS {

void TSStreamPIDBase::OnPCR(uint64_t pcr) {
  (first_pcr_ == SPL::kNoTime ? first_pcr_ : last_pcr_) = static_cast<int64_t>(pcr);
}

void TSStreamPIDBase::SetIdentity(const StreamIdentifier& id, uint8_t stream_type, SPL::ESType requested_type) {
  pid_ = static_cast<uint16_t>(id.pid);
  program_number_ = id.program_number;
  stream_type_ = stream_type;
  requested_type_ = requested_type;
}

void TSStreamPIDBase::Reset() {
  SetPayloadSeen(false);
  first_pcr_ = SPL::kNoTime;
  last_pcr_ = SPL::kNoTime;
}

// Program 0 names the network PID in a PAT (ISO/IEC 13818-1, 2.4.4.3), so a stream of it was made before any PMT
// listed its PID, and is the PMT's to adopt.
bool TSStreamPIDBase::IsProgramKnown() const {
  return program_number_ != 0 && program_number_ != StreamIdentifier::kUndefinedProgram &&
         program_number_ != UINT16_MAX;
}

std::optional<int64_t> TSStreamPIDBase::GetPCRSpan() const {
  if (last_pcr_ == SPL::kNoTime) return std::nullopt;
  return std::abs(last_pcr_ - first_pcr_);
}

}  // namespace SPL_TS
