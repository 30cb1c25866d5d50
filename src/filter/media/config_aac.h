// Derives the AudioSpecificConfig that decoders want from the first bytes of an ADTS stream.
#pragma once

#include <span>
#include <vector>

#include "spl/aac/adts_header.h"
#include "spl/aac/audio_specific_config.h"

namespace DMX {

/// Starts as stereo AAC LC at 48 kHz, which stays if the frame has no sound header.
class ConfigAAC {
 public:
  /// False if the header leaves the channels to a program_config_element that the frame does not begin with.
  bool ParseAdts(std::span<const uint8_t> frame);
  void FromHeader(const SPL_AAC::AACHdr& header);

  uint8_t GetChannelCount() const { return config_.channel_count; }
  std::vector<uint8_t> Write() const { return config_.ToBytes(); }

 private:
  SPL_AAC::AACAudioSpecificConfig config_;
};

}  // namespace DMX
