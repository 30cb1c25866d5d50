// The frame rates of MPEG-2 video's frame_rate_code (ISO/IEC 13818-2, Table 6-4).
#pragma once

#include <array>
#include <cstdint>

namespace standards::mpeg2_video {

struct FrameRate {
  uint32_t num = 0;
  uint32_t den = 1;
};

/// By frame_rate_code 1 to 8; 0 is forbidden, 9 to 15 are reserved.
inline constexpr std::array<FrameRate, 8> kFrameRates = {
    {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}, {50, 1}, {60000, 1001}, {60, 1}}};

inline constexpr uint32_t kFirstFrameRateCode = 1;

}  // namespace standards::mpeg2_video
