// Recognises AC-3 and E-AC-3 in a probe buffer and describes them.
#pragma once

#include <cstdint>

#include "spl/ac3/header.h"
#include "spl/ac3/truehd.h"
#include "spl/frame/stream_descriptor.h"

namespace SPL_AC3 {

enum class Variant : uint32_t { kAc3, kEac3, kTrueHd };

class AC3StreamDescriptor : public SPL::StreamDescriptorOf<AC3StreamDescriptor> {
 public:
  /// Looks for seven frames of one sample rate, or as few as two when the data end. With `strict` nothing may lie
  /// between them and the rate must not change. With `at_end` no more data will come, and one whole frame does.
  bool Detect(const uint8_t* data, uint32_t size, bool strict, bool at_end = false);
  /// Looks for Dolby TrueHD without an AC-3 core: access units that adjoin from one major sync to the next, or to
  /// the end of the data with `at_end`. Its header then holds the rate and channels of the major sync, no AC-3 frame.
  bool DetectTrueHd(const uint8_t* data, uint32_t size, bool at_end = false);

  AC3Hdr header;
  Variant variant{};  ///< Set by the caller of `Detect`, who knows what the container signals.

 private:
  bool Describe(const TrueHdMajorSync& major);
};

}  // namespace SPL_AC3
