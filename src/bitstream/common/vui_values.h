// What AVC and HEVC derive alike from a sequence parameter set and its video usability information.
#pragma once

#include <cstdint>

#include "bitstream/common/video_ratios.h"

namespace bitstream {

/// Sets the codes that the VUI leaves out to "unspecified". The two standards name `matrix` differently.
void InferUnspecifiedColours(auto& vui, uint8_t& matrix) {
  constexpr uint8_t kUnspecifiedVideoFormat = 5;
  constexpr uint8_t kUnspecifiedColour = 2;
  if (!vui.video_signal_type_present_flag) vui.video_format = kUnspecifiedVideoFormat;
  if (!vui.colour_description_present_flag) {
    vui.colour_primaries = vui.transfer_characteristics = matrix = kUnspecifiedColour;
  }
}

/// `size` less two margins counted in `unit`s; 0 when nothing is left.
inline uint32_t Crop(uint32_t size, uint32_t unit, uint32_t first, uint32_t second) {
  const uint64_t cut = (uint64_t{first} + second) * unit;
  return cut < size ? size - static_cast<uint32_t>(cut) : 0;
}

/// 30 frames a second for a stream that gives no timing.
inline Ratio VuiFrameRate(uint32_t time_scale, uint64_t units_in_frame) {
  constexpr Ratio kAssumedFrameRate{30, 1};
  return time_scale != 0 && units_in_frame != 0 ? ReduceRatio(time_scale, units_in_frame) : kAssumedFrameRate;
}

}  // namespace bitstream
