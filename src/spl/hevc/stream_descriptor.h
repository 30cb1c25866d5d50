// Recognises an HEVC stream and holds its codec parameters.
#pragma once

#include <cstdint>

#include "spl/frame/stream_descriptor.h"
#include "spl/hevc/pps.h"
#include "spl/hevc/sps.h"
#include "spl/hevc/vps.h"

namespace SPL_HEVC {

/// The data are the byte stream from the VPS up to the first slice.
class HEVCDescriptor : public SPL::StreamDescriptorOf<HEVCDescriptor> {
 public:
  /// Looks for a VPS, an SPS and a PPS close together, and a slice behind them. A long run of sound slices without
  /// parameter sets also gives true, but leaves the descriptor not valid.
  bool Detect(const uint8_t* data, uint32_t size);

  HEVCHdrVPS vps;
  HEVCHdrSPS sps;
  HEVCHdrPPS pps;
};

}  // namespace SPL_HEVC
