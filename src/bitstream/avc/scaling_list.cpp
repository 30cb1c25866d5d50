/*
 * Codes scaling lists as differences between neighbouring entries, starting from 8. A next_scale
 * of 0 ends the coding: at the first entry it selects the default matrix, later it repeats the
 * last value to the end of the list.
 */
#include "bitstream/avc/scaling_list.h"

namespace bitstream {

void scaling_list_OP(CodecPass& s, std::span<uint8_t> list, uint8_t* use_default) {
  uint8_t last_scale = 8;
  uint8_t next_scale = 8;
  for (size_t j : s.Each(list.size(), list)) {
    // With use_default set, a write codes -8 first, which makes next_scale 0 and leaves nothing
    // more to code.
    if (next_scale != 0) {
      // The delta wraps modulo 256 into a signed byte, as the syntax codes it.
      // NOLINTNEXTLINE(bugprone-signed-char-misuse)
      int32_t delta_scale = static_cast<int8_t>((*use_default ? 0 : list[j]) - last_scale);
      s.Se(FIELD(delta_scale));
      // From 200 to 10 the difference of -190 is coded as 66, and the sum of 266 wraps back to 10.
      next_scale = static_cast<uint8_t>(last_scale + static_cast<uint32_t>(delta_scale));
      if (s.reading()) *use_default = j == 0 && next_scale == 0;
    }
    if (next_scale != 0) last_scale = next_scale;
    if (s.reading()) list[j] = last_scale;
  }
}

void AvcScalingList(CodecPass& s, avc_scaling_lists* lists, size_t index) {
  if (index < lists->ScalingList4x4.size()) {
    scaling_list_OP(s, lists->ScalingList4x4[index], &lists->UseDefaultScalingMatrix4x4Flag[index]);
  } else {
    // Index 7 is thus the second 8x8 list.
    index -= lists->ScalingList4x4.size();
    scaling_list_OP(s, lists->ScalingList8x8[index], &lists->UseDefaultScalingMatrix8x8Flag[index]);
  }
}

}  // namespace bitstream
