// Recognises advanced-profile VC-1 in a probe buffer and describes it.
#pragma once

#include <cstdint>

#include "spl/frame/stream_descriptor.h"
#include "spl/vc1/headers.h"

namespace SPL_VC1 {

/// The data bytes run from the sequence header to the end of the entry point.
class VC1StreamDescriptor : public SPL::StreamDescriptorOf<VC1StreamDescriptor> {
 public:
  /// Looks for a sequence header, an entry point and a picture, in this order.
  bool Detect(const uint8_t* data, uint32_t size);

  VC1HdrSequenceLayer sequence_layer;
  VC1HdrEntryPoint entry_point;
  VC1HdrPictureLayer picture_layer;

 private:
  bool FindHeaders(const uint8_t* data, uint32_t size);
};

}  // namespace SPL_VC1
