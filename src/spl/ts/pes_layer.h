// The PES layer of one PID: a program stream that only ever sees PES packets.
#pragma once

#include <cstdint>

#include "spl/ps/program_stream.h"
#include "spl/ts/pmt_descriptors.h"

namespace SPL_TS {

class TSProgramStream : public SPL_PS::PSProgramStream {
 public:
  void SetIdentity(const StreamIdentifier& id, uint8_t stream_type, SPL::ESType requested_type);
  void SetDescriptors(const TSTablePMTDescriptors& descriptors) { descriptors_ = descriptors; }

  uint32_t GetPID() const override { return id_.pid; }
  /// Adds the program and the PID.
  void PrepareStreamId(StreamIdentifier* id) override;
  Detector* CreateStreamForId(const StreamIdentifier& id) override;

 private:
  SPL::ESType TypeToDetect(const StreamIdentifier& id) const;

  TSTablePMTDescriptors descriptors_;
  uint8_t stream_type_ = 0;
  StreamIdentifier id_;
  SPL::ESType requested_type_ = SPL::ESType::kNone;
};

}  // namespace SPL_TS
