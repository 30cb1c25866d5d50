// The sample aspect ratios of aspect_ratio_idc in the video usability information of H.264 and H.265 (Table E-1).
#pragma once

#include <cstdint>

namespace standards {

struct SampleAspect {
  uint16_t width = 0;
  uint16_t height = 0;
};

/// By aspect_ratio_idc, with 0 ("unspecified") taken as square; 17 to 254 are reserved.
inline constexpr SampleAspect kSampleAspectRatios[] = {{1, 1},   {1, 1},    {12, 11}, {10, 11}, {16, 11}, {40, 33},
                                                       {24, 11}, {20, 11},  {32, 11}, {80, 33}, {18, 11}, {15, 11},
                                                       {64, 33}, {160, 99}, {4, 3},   {3, 2},   {2, 1}};

}  // namespace standards
