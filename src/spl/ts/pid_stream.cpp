#include "spl/ts/pid_stream.h"

namespace SPL_TS {

bool TSStreamPID::IsDetected(bool final) {
  // Such a stream may be silent for minutes, or carry no PES packets at all.
  if (SPL::IsDirectType(GetRequestedType())) {
    GetStream().AddStreamDetector({StreamIdentifier::kUndefinedProgram, 0, 0, GetPID(), true}, GetRequestedType());
  }
  return GetStream().IsDetected(final);
}

void TSStreamPID::SetDescriptors(const TSTablePMTDescriptors& descriptors) {
  TSStreamPIDBase::SetDescriptors(descriptors);
  GetStream().SetDescriptors(descriptors);
}

void TSStreamPID::Reset() {
  feeder_.Reset();
  PesProcessor::Reset();
}

}  // namespace SPL_TS
