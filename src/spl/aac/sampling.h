// The sampling frequency and channel codes that ADTS and the AudioSpecificConfig share (ISO/IEC 14496-3, 1.6.3).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "standards/aac.h"

namespace SPL_AAC {

inline constexpr const auto& kSampleRates = standards::aac::kSamplingFrequencies;
inline constexpr uint32_t kMpeg2SampleRateCount = standards::aac::kMpeg2SamplingFrequencyCount;

/// Hz; 0 for an index outside the table.
constexpr uint32_t SampleRateOf(uint32_t index) { return index < kSampleRates.size() ? kSampleRates[index] : 0; }

/// The size of the table for a rate that is not in it.
constexpr uint32_t IndexOfSampleRate(uint32_t rate) {
  return static_cast<uint32_t>(std::find(kSampleRates.begin(), kSampleRates.end(), rate) - kSampleRates.begin());
}

inline constexpr const auto& kChannelCounts = standards::aac::kChannelCounts;

/// 0 leaves the channels to a program_config_element.
constexpr uint8_t ChannelCountOf(uint32_t configuration) {
  return configuration < kChannelCounts.size() ? kChannelCounts[configuration] : 0;
}

/// The first configuration with `count` channels; 0 when none has so many.
constexpr uint32_t ChannelConfigurationOf(uint32_t count) {
  if (count == 0) return 0;
  const auto code = std::find(kChannelCounts.begin(), kChannelCounts.end(), count);
  return code != kChannelCounts.end() ? static_cast<uint32_t>(code - kChannelCounts.begin()) : 0;
}

}  // namespace SPL_AAC
