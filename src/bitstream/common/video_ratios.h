// Display aspect ratios and frame rates as fractions.
#pragma once

#include <cstdint>

#include "bitstream/common/media_info.h"

namespace bitstream {

/// The aspect_ratio_idc that is followed by sar_width and sar_height.
inline constexpr uint8_t kExtendedSar = 255;

struct Ratio {
  uint32_t num = 0;
  uint32_t den = 0;
  bool operator==(const Ratio&) const = default;
};

/// In lowest terms, and approximated where a term would still not fit 31 bits. A positive term stays positive.
Ratio ReduceRatio(uint64_t num, uint64_t den);

/// The picture's shape by Table E-1 of H.264 and H.265. An unspecified sample aspect ratio counts as 1:1.
Ratio DisplayAspectRatio(uint32_t width, uint32_t height, uint8_t aspect_ratio_idc, uint16_t sar_width,
                         uint16_t sar_height);

/// The shape of a picture of square samples; 0:1 for one without lines.
VideoInfo::Fraction SquareSampleAspect(uint32_t width, uint32_t height);

}  // namespace bitstream
