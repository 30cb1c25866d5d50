// The type and size that frame an SEI message, alike in AVC and HEVC (H.264 7.3.2.3.1, H.265 7.3.5).
#pragma once

#include "bitstream/common/codec_pass.h"

namespace bitstream {

/// The most messages that one list holds; two bytes of input make a record of hundreds.
inline constexpr size_t kMaxSeiMessages = 4096;

/// payloadType or payloadSize: a byte FF for each 255, then the rest.
void SeiNumber(CodecPass& s, uint32_t& value);

/// The reader behind a payload of `size` unescaped bytes that starts at its cursor; empty if the data end sooner.
std::optional<BitstreamContext> SkipSeiPayload(BitstreamContext context, uint32_t size);

}  // namespace bitstream
