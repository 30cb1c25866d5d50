// Recognises DTS in one probe buffer or several, and describes it.
#pragma once

#include <cstdint>

#include "spl/dts/header.h"
#include "spl/frame/probe_count.h"
#include "spl/frame/stream_descriptor.h"

namespace SPL_DTS {

class DTSStreamDescriptor : public SPL::StreamDescriptorOf<DTSStreamDescriptor> {
 public:
  /// True once six pairs of frames with one format have been counted, in this call and earlier ones. With `strict`
  /// nothing may lie between the frames.
  /// With `at_end` no more data will come, and one whole frame does, if all that follow it adjoin and agree with it:
  /// the last run of such frames, behind any damage.
  bool Detect(const uint8_t* data, uint32_t size, bool strict, bool at_end = false);

  /// Starts the count again; what was found stays.
  void Reset() override;

  DTSHdr header;  ///< Of the first frame counted.
  bool is_hd{};   ///< Set by the caller of `Detect`, who knows what the container signals.

 private:
  SPL::ProbeCount matches_;
};

}  // namespace SPL_DTS
