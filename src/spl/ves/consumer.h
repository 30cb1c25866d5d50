// Turns the start codes of MPEG-1/2 video into header events.
#pragma once

#include <cstdint>

#include "spl/frame/consumer.h"
#include "spl/ves/headers.h"
#include "spl/ves/start_code.h"
#include "spl/ves/stream_descriptor.h"

namespace SPL_VES {

/// The header of a sequence header event has its extension applied already.
class VESParserConsumer : public SPL::BaseParserConsumer {
 public:
  SPL::BaseEvent* OnSyntaxUnit(uint64_t position, const uint8_t* header, uint32_t available) override;

  /// Takes over the sequence header of a valid descriptor.
  virtual void SetStreamDescriptor(const VESStreamDetector& descriptor);

  const VESSeqHdr& GetSequenceHeader() const { return sequence_.header; }

 private:
  SPL::BaseEvent* OnSequenceHeader(uint64_t position, const uint8_t* header, uint32_t available);
  SPL::BaseEvent* OnExtension(uint64_t position, const uint8_t* header, uint32_t available);

  VESSeqExt extension_in_force_;  // all zeros for MPEG-1
  SPL::HeaderSlot<VESSeqHdr> sequence_;
  SPL::HeaderSlot<VESSeqExt> extension_;
  SPL::HeaderSlot<VESGop> gop_;
  SPL::HeaderSlot<VESPictureHdr> picture_;
  SPL::HeaderSlot<VESPictureCodingExt> coding_extension_;
  SPL::HeaderSlot<VESHdrSeqDisplayExt> display_extension_;
  SPL::HeaderSlot<VESHdrUserData> user_data_;
  SPL::HeaderSlot<VESSliceHdr> slice_;
};

}  // namespace SPL_VES
