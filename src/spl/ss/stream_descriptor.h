// The probes that tell whether bytes are an MPEG-1 system stream, with pack headers or without.
#pragma once

#include <cstdint>

#include "spl/frame/stream_descriptor.h"

namespace SPL_SS {

/// A probe that succeeds makes the descriptor valid.
class SSSystemStreamDescriptor : public SPL::StreamDescriptorOf<SSSystemStreamDescriptor> {
 public:
  /// Looks for four MPEG-1 pack headers.
  bool DetectPack(const uint8_t* data, uint32_t size);
  /// Looks for an unbroken run of packets with four audio or video packets behind the first.
  bool DetectPacket(const uint8_t* data, uint32_t size);
};

}  // namespace SPL_SS
