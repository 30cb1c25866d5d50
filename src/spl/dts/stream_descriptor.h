// Recognises DTS in a probe buffer, and describes it.
#pragma once

#include <cstdint>

#include "spl/dts/header.h"
#include "spl/frame/stream_descriptor.h"

namespace SPL_DTS {

class DTSStreamDescriptor : public SPL::StreamDescriptorOf<DTSStreamDescriptor> {
 public:
  /// True once the data hold seven frames in a row with one format. With `strict` nothing may lie between the frames.
  /// The probe end is left on the first frame of the run last counted, so that a caller which offers the data from
  /// there again, with more behind them, has a run that the data ended in counted whole.
  /// With `at_end` no more data will come, and one whole frame does, if all that follow it adjoin and agree with it:
  /// the last run of such frames, behind any damage.
  bool Detect(const uint8_t* data, uint32_t size, bool strict, bool at_end = false);

  /// Forgets the probe end; what was found stays.
  void Reset() override;

  DTSHdr header;  ///< Of the run last counted.
  bool is_hd{};   ///< Set by the caller of `Detect`, who knows what the container signals.
};

}  // namespace SPL_DTS
