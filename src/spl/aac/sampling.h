// The sampling frequency and channel codes that ADTS and the AudioSpecificConfig share (ISO/IEC 14496-3, 1.6.3).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace SPL_AAC {

inline constexpr std::array<uint32_t, 13> kSampleRates = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                          22050, 16000, 12000, 11025, 8000,  7350};

/// MPEG-2 AAC lacks the last rate.
inline constexpr uint32_t kMpeg2SampleRateCount = 12;

/// Hz; 0 for an index outside the table.
constexpr uint32_t SampleRateOf(uint32_t index) { return index < kSampleRates.size() ? kSampleRates[index] : 0; }

/// The size of the table for a rate that is not in it.
constexpr uint32_t IndexOfSampleRate(uint32_t rate) {
  return static_cast<uint32_t>(std::find(kSampleRates.begin(), kSampleRates.end(), rate) - kSampleRates.begin());
}

/// 0 leaves the channels to a program_config_element.
constexpr uint8_t ChannelCountOf(uint32_t configuration) { return configuration == 7 ? 8 : configuration; }

constexpr uint32_t ChannelConfigurationOf(uint32_t count) { return count > 8 ? 0 : std::min(count, 7u); }

}  // namespace SPL_AAC
