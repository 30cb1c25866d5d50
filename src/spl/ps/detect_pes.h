// The probes that tell whether bytes are a program stream, with pack headers or without.
#pragma once

#include <cstdint>

namespace SPL_PS {

class DetectPES {
 public:
  /// Looks for MPEG-2 pack headers and PES packets next to each other.
  static bool DetectProgramStream(const uint8_t* data, uint32_t size);
  /// Looks for a run of PES packets, each starting where the one before ends.
  static bool DetectPESStream(const uint8_t* data, uint32_t size);
};

}  // namespace SPL_PS
