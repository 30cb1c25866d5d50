// The configuration of an HEVC stream: an "hvcC" record, or parameter sets behind start codes.
#pragma once

#include "bitstream/common/codec_config.h"
#include "bitstream/hevc/decoder_config.h"

namespace bitstream {

/// `FORMAT_HEVC_RAW` names the record and `FORMAT_HEVC` the start codes, which must include a sequence parameter set.
class CodecConfigHevc final : public CodecConfig {
 public:
  Result Parse(const BitstreamContext& context, std::optional<MediaFormat> format = {}) override;
  Result Serialize(std::vector<uint8_t>& bytes, std::optional<MediaFormat> format = {}) override;

  hevc_decoder_config record;  ///< `valid` tells that a configuration was parsed.
  hevc_headers headers;

 private:
  Result ReadForm(BitstreamContext context);
};

bool hevc_is_decoder_config(const BitstreamContext& context);
bool hevc_is_annexb(const BitstreamContext& context);

/// From the active sequence parameter set, if there is one, and the store's HDR values. `stream_info` may be null.
void hevc_fill_codec_info(VideoInfo& info, const hevc_headers& store, CodecStreamInfo* stream_info);

}  // namespace bitstream
