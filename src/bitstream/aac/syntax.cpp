/*
 * Answers a sampling rate or channel count from the standard's tables, and 0 for an index past the
 * end, so a caller has to test for 0 before dividing.
 */
#include "bitstream/aac/syntax.h"

#include "standards/aac.h"

namespace bitstream {

uint32_t aac_sampling_rate(uint32_t index, bool mpeg2) {
  using standards::aac::kSamplingFrequencies;
  const uint32_t count = mpeg2 ? standards::aac::kMpeg2SamplingFrequencyCount : kSamplingFrequencies.size();
  return index < count ? kSamplingFrequencies[index] : 0;
}

uint32_t aac_channel_count(uint32_t channel_configuration) {
  using standards::aac::kChannelCounts;
  return channel_configuration < kChannelCounts.size() ? kChannelCounts[channel_configuration] : 0;
}

}  // namespace bitstream
