/*
 * Fills an AudioSpecificConfig from an ADTS header and, when that header leaves the channels open,
 * from the program_config_element behind it.
 */
#include "filter/media/config_aac.h"

#include <algorithm>

namespace DMX {

bool ConfigAAC::ParseAdts(std::span<const uint8_t> frame) {
  SPL_AAC::AACHdr header;
  // Without a header the configuration stays untouched, and that counts as success.
  if (!header.Parse(frame.data(), frame.size())) return true;
  FromHeader(header);
  if (header.channel_count != 0) return true;

  // Clamped, because a cut-off frame may be shorter than its header claims.
  const auto block = frame.subspan(std::min<size_t>(header.GetHeaderSize(), frame.size()));
  SPL::BitstreamReader bits(block.data(), block.size());
  if (bits.ReadBits(3) != SPL_AAC::kProgramConfigElementId) return false;
  if (!config_.ga_config.ReadProgramConfigElement(bits)) return false;
  config_.channel_count = config_.ga_config.program_config->GetChannelCount();
  return true;
}

void ConfigAAC::FromHeader(const SPL_AAC::AACHdr& header) {
  // ADTS stores the object type less one: profile 1 is type 2, AAC LC.
  config_.audioObjectType = header.profile + 1;
  config_.samplingFrequency = header.sample_rate;
  config_.channel_count = header.channel_count;
}

}  // namespace DMX
