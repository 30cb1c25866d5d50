// The MPEG audio frame header's codes: sampling frequency and bit rate, of ISO/IEC 11172-3 and of the lower sampling
// frequencies of ISO/IEC 13818-3.
#pragma once

#include <array>
#include <cstdint>

namespace standards::mpeg_audio {

/// Hz by sampling_frequency (ISO/IEC 11172-3, 2.4.2.3); 3 is reserved. ISO/IEC 13818-3 halves each (ID 0).
inline constexpr std::array<uint32_t, 3> kMpeg1SamplingRates = {44100, 48000, 32000};

/// kbit/s by layer (I, II, III) and bitrate_index (ISO/IEC 11172-3, 2.4.2.3); index 0 is the free format, and 15
/// is forbidden.
inline constexpr std::array<std::array<uint16_t, 15>, 3> kMpeg1BitRates = {{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
}};

/// The same for the lower sampling frequencies (ISO/IEC 13818-3, 2.4.2.3), where layers II and III share one row.
inline constexpr std::array<std::array<uint16_t, 15>, 3> kLowSamplingRateBitRates = {{
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
}};

}  // namespace standards::mpeg_audio
