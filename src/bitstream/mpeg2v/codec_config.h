// The configuration of an MPEG-2 video stream: its headers, behind their start codes.
#pragma once

#include "bitstream/common/codec_config.h"
#include "bitstream/mpeg2v/headers.h"

namespace bitstream {

/// `Parse` needs a sequence header and its extension, so it refuses MPEG-1. `Serialize` has one form, which leaves out
/// the quant matrix, scalable and picture display extensions.
class CodecConfigMpeg2v final : public CodecConfig {
 public:
  Result Parse(const BitstreamContext& context, std::optional<MediaFormat> format = {}) override;
  Result Serialize(std::vector<uint8_t>& bytes, std::optional<MediaFormat> format = {}) override;

  mpeg2_headers headers;
};

/// Whether the data begin with a start code of MPEG-2 video.
bool mpeg2v_is_elementary(const BitstreamContext& context);

/// `mpeg2_unit_read` for all but slices.
Result mpeg2v_config_parse_unit(mpeg2_headers* store, std::span<const uint8_t> unit);

/// `stream_info` may be null.
void mpeg2v_fill_codec_info(VideoInfo& info, const mpeg2_headers& store, CodecStreamInfo* stream_info);

}  // namespace bitstream
