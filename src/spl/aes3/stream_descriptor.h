// Recognises AES3 audio by the headers of successive packets, and describes it.
#pragma once

#include <cstdint>

#include "spl/aes3/header.h"
#include "spl/frame/probe_count.h"
#include "spl/frame/stream_descriptor.h"

namespace SPL_AES3 {

class AES3StreamDescriptor : public SPL::StreamDescriptorOf<AES3StreamDescriptor> {
 public:
  /// Counts the start of one PES payload. Always false: the answer is `IsDetected`.
  bool Detect(const uint8_t* data, uint32_t size, bool /*unused*/ = true);

  /// The last two headers had one format. The caller then makes the descriptor valid.
  bool IsDetected() const { return headers_.value > 1; }

  void Reset() override;

  AES3Hdr header;

 private:
  SPL::ProbeCount headers_;
};

}  // namespace SPL_AES3
