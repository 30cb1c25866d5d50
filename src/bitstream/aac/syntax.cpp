#include "bitstream/aac/syntax.h"

namespace bitstream {

uint32_t aac_sampling_rate(uint32_t index, bool mpeg2) {
  constexpr uint32_t kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                 22050, 16000, 12000, 11025, 8000,  7350};
  return index < std::size(kRates) - mpeg2 ? kRates[index] : 0;
}

uint32_t aac_channel_count(uint32_t channel_configuration) {
  // ISO/IEC 14496-3, table 1.19; 8 to 10 and 15 are reserved.
  constexpr uint8_t kCounts[] = {0, 1, 2, 3, 4, 5, 6, 8, 0, 0, 0, 7, 8, 24, 8};
  return channel_configuration < std::size(kCounts) ? kCounts[channel_configuration] : 0;
}

}  // namespace bitstream
