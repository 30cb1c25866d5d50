// The probe that tells whether bytes are a PVA stream.
#pragma once

#include <cstdint>

#include "spl/frame/stream_descriptor.h"
#include "spl/pva/header.h"

namespace SPL_PVA {

class PVAStreamDescriptor : public SPL::StreamDescriptorOf<PVAStreamDescriptor> {
 public:
  /// Of the last packet whose length the probe confirmed.
  PVAHdr header;

  /// Looks for seven packets in an unbroken run from the first "AV" on, or fewer where the bytes end.
  bool Detect(const uint8_t* data, uint32_t size);
};

}  // namespace SPL_PVA
