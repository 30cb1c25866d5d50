// The configuration of an AVC stream: an "avcC" record, or parameter sets behind start codes or 16-bit lengths.
#pragma once

#include "bitstream/avc/decoder_config.h"
#include "bitstream/common/codec_config.h"

namespace bitstream {

/// `FORMAT_AVC` names the start codes. `FORMAT_AVC_RAW` names the record or, with `kWrapped`, the 16-bit lengths.
class CodecConfigAvc final : public CodecConfig {
 public:
  Result Parse(const BitstreamContext& context, std::optional<MediaFormat> format = {}) override;
  Result Serialize(std::vector<uint8_t>& bytes, std::optional<MediaFormat> format = {}) override;

  avc_decoder_config record;  ///< `complete` tells that a configuration was parsed.
  avc_headers headers;

 private:
  void SettleForm(const BitstreamContext& context, std::optional<MediaFormat> format);
  Result ReadForm(BitstreamContext context);
};

bool avc_is_decoder_config(const BitstreamContext& context);
bool avc_is_length_prefixed(const BitstreamContext& context);
bool avc_is_annexb(const BitstreamContext& context);

/// Reads units behind 16-bit lengths from the cursor to the end, and builds the record for 4-byte lengths.
Result avc_parse_length_prefixed(BitstreamContext& context, avc_decoder_config* config, avc_headers* store);

/// From the active sequence parameter set, if there is one, and the stored SEI messages. `stream_info` may be null.
void avc_fill_codec_info(VideoInfo& info, const avc_headers& store, CodecStreamInfo* stream_info);

}  // namespace bitstream
