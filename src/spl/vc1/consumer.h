// Turns the start codes of VC-1, which `SPL_VES::VESParser` finds, into header events.
#pragma once

#include <cstdint>

#include "spl/frame/consumer.h"
#include "spl/vc1/headers.h"
#include "spl/vc1/stream_descriptor.h"
#include "spl/ves/start_code.h"

namespace SPL_VC1 {

/// Gives no event until it has seen a sequence header of the advanced profile, and needs more data for a header that is
/// cut off.
class VC1ParserConsumer : public SPL_VES::WaitingConsumer {
 public:
  SPL::BaseEvent* OnSyntaxUnit(uint64_t position, const uint8_t* header, uint32_t available) override;

  /// Takes over the descriptor's sequence header.
  void SetStreamDescriptor(const VC1StreamDescriptor& descriptor) { sequence_.header = descriptor.sequence_layer; }

 private:
  SPL::HeaderSlot<VC1HdrSequenceLayer> sequence_;
  SPL::HeaderSlot<VC1HdrEntryPoint> entry_point_;
  SPL::HeaderSlot<VC1HdrPictureLayer> picture_;
};

}  // namespace SPL_VC1
