/*
 * Fills the stream's `asc` and audio info from one of three forms, and writes the configuration
 * back as an AudioSpecificConfig. `Parse` settles the form, and the reader for it brings the data
 * into the same record, so `Serialize` need not know where it came from. The readers take the
 * context by value, which leaves the caller's position alone.
 */
#include "bitstream/aac/codec_config.h"

#include "bitstream/aac/adts.h"
#include "bitstream/aac/latm.h"
#include "bitstream/common/codec_config_steps.h"

namespace bitstream {
namespace {

/// The sync words come first, since nearly any bytes read as an AudioSpecificConfig.
MediaFormat DetectForm(const BitstreamContext& context) {
  // The LOAS mask keeps the upper 11 bits: bytes 56 E1 give 0x56E1, masked 0x56E0, hence LOAS.
  // Bytes 12 10 match neither word and are taken as raw.
  const uint64_t start = PeekBits(context, 16);
  if ((start & kAdtsSyncMask) == kAdtsSync) return FORMAT_AAC_ADTS;
  return (start & kLoasSyncMask) == kLoasSync ? FORMAT_AAC_LOAS : FORMAT_AAC_RAW;
}

bool ReadLoas(BitstreamContext context, audio_specific_config& asc) {
  uint16_t length = 0;
  if (audio_sync_stream_read(context, &length) != kOk) return false;
  latm_mux mux;
  // The result is dropped on purpose, and the two `valid` flags decide instead. As `mux` starts
  // empty, an element that refers to an earlier configuration is refused here.
  latm_audio_mux_element_read(context, &mux, true);  // The payloads need not be there.
  asc = mux.config.stream.asc;
  return mux.config.valid && asc.valid;
}

bool ReadAdts(BitstreamContext context, audio_specific_config& asc) {
  adts_header header;
  if (adts_header_read(context, &header) != kOk) return false;
  // The init guesses LC and a channel configuration from the count; the next lines replace both
  // with what the header states. `audio_specific_config_derive` must come last, since it works
  // from the final fields and, for configuration 0, from `pce`.
  audio_specific_config_init(&asc, header.sampling_rate, header.channel_count);
  asc.audioObjectType = header.object_type;
  asc.channelConfiguration = header.channel_configuration;
  if (asc.channelConfiguration == 0) PeekProgramConfig(context, &asc.pce);
  return audio_specific_config_derive(&asc);
}

bool ReadForm(BitstreamContext context, MediaFormat form, audio_specific_config& asc) {
  if (form == FORMAT_AAC_ADTS) return ReadAdts(context, asc);
  if (form == FORMAT_AAC_LOAS) return ReadLoas(context, asc);
  return form == FORMAT_AAC_RAW && audio_specific_config_read(context, &asc) == kOk;
}

}  // namespace

Result CodecConfigAac::Parse(const BitstreamContext& context, std::optional<MediaFormat>) {
  const MediaFormat form = format_id ? format_id : DetectForm(context);
  // On failure `format_id`, `flags` and `audio_info` keep their values, but `asc` may already be
  // overwritten.
  if (!ReadForm(context, form, asc)) return kNoConfiguration;
  format_id = form;
  flags = form == FORMAT_AAC_LOAS ? flags | kWrapped : flags & ~kWrapped;
  audio_info.sample_rate = static_cast<int32_t>(asc.sampling_rate);
  audio_info.sample_format = form;
  audio_info.channel_count = static_cast<int32_t>(asc.channel_count);
  return kOk;
}

Result CodecConfigAac::Serialize(std::vector<uint8_t>& bytes, std::optional<MediaFormat>) {
  if (!asc.valid) return kNotAvailable;
  return SerializeSyntax(bytes, kAacSyntax, [&](CodecPass& s) { audio_specific_config_OP(s, &asc, true, true); });
}

}  // namespace bitstream
