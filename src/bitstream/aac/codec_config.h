// The configuration of an AAC stream, from an AudioSpecificConfig, a LOAS frame or an ADTS header.
#pragma once

#include "bitstream/aac/audio_specific_config.h"
#include "bitstream/common/codec_config.h"

namespace bitstream {

/// Both calls ignore their `format`: `Parse` takes the form that `format_id` names and detects it while that is 0, and
/// `Serialize` always writes an AudioSpecificConfig.
class CodecConfigAac final : public CodecConfig {
 public:
  Result Parse(const BitstreamContext& context, std::optional<MediaFormat> format = {}) override;
  Result Serialize(std::vector<uint8_t>& bytes, std::optional<MediaFormat> format = {}) override;

  audio_specific_config asc;
};

}  // namespace bitstream
