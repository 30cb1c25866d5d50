// The AAC sampling frequencies and channel configurations (ISO/IEC 14496-3, 1.6.3), which ADTS and the
// AudioSpecificConfig share.
#pragma once

#include <array>
#include <cstdint>

namespace standards::aac {

/// Hz by samplingFrequencyIndex (table 1.18); 13 and 14 are reserved, 15 escapes to an explicit frequency.
inline constexpr std::array<uint32_t, 13> kSamplingFrequencies = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                                  22050, 16000, 12000, 11025, 8000,  7350};

/// MPEG-2 AAC (ISO/IEC 13818-7, table 35) lacks the last frequency.
inline constexpr uint32_t kMpeg2SamplingFrequencyCount = 12;

/// The channels of each channelConfiguration (table 1.19), with the LFE; 0 for the reserved codes, and for 0, which
/// leaves the channels to a program_config_element.
inline constexpr std::array<uint8_t, 16> kChannelCounts = {0, 1, 2, 3, 4, 5, 6, 8, 0, 0, 0, 7, 8, 24, 8, 0};

}  // namespace standards::aac
