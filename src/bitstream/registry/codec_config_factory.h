// Makes the codec configuration for bytes of unknown kind.
#pragma once

#include <memory>

#include "bitstream/common/codec_config.h"

namespace bitstream {

/// The first of AVC, HEVC, MPEG-2 video and AAC that parses the bytes. Empty when none does, and for a null context.
std::shared_ptr<CodecConfig> CreateCodecConfig(const BitstreamContext* context);

}  // namespace bitstream
