// The stream for a PID that carries MPEG-4 sync layer packets. Its ES descriptor names the codec.
#pragma once

#include <cstdint>

#include "spl/mpeg4/object_descriptors.h"
#include "spl/ts/pid_stream.h"

namespace SPL_TS {

class TSStreamPIDSL : public TSStreamPID {
 public:
  TSStreamPIDSL(uint16_t pid, uint32_t program_number, uint8_t stream_type, const SPL_MPEG4::MPEG4DescriptorES& content)
      : TSStreamPID(pid, program_number, stream_type, SPL::ESType::kNone), content_(content) {}

  bool IsDetected(bool /*final*/) override { return true; }
  /// An H.264 stream for visual content, an AAC stream for audio, else none.
  void CreateDetectedStreams() override;

 private:
  SPL_MPEG4::MPEG4DescriptorES content_;
};

}  // namespace SPL_TS
