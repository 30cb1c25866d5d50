/*
 * Reads an HEVC configuration in either of two forms, the decoder configuration record or Annex B
 * parameter sets, and writes it back in either. `Parse` settles the form, fills `headers` and
 * `record` through `ReadForm`, and then derives the stream's properties from the active SPS and
 * the SEI messages. Annex B input also gets a record built from its parameter sets, so `Serialize`
 * can write both forms whichever one was read.
 */
#include "bitstream/hevc/codec_config.h"

#include "bitstream/common/codec_config_steps.h"

namespace bitstream {
namespace {

// `store` must be the `hevc_headers` that `ReadForm` gives to `AnnexBCreate`, as the cast cannot
// check it.
Result hevc_config_on_unit(void* store, AnnexB*, const uint8_t* unit, uint64_t size, uint64_t, uint32_t) {
  return hevc_parameter_set_parse({unit, static_cast<size_t>(size)}, *static_cast<hevc_headers*>(store));
}

// The two forms cannot be confused at the first byte: a record starts with 1, a start code with 0.
// Data that is neither keeps the caller's `otherwise`.
MediaFormat DetectForm(const BitstreamContext& context, MediaFormat otherwise) {
  if (hevc_is_decoder_config(context)) return FORMAT_HEVC_RAW;
  return hevc_is_annexb(context) ? FORMAT_HEVC : otherwise;
}

void KeepHdrValues(hevc_headers::Active& active) {
  for (const hevc_sei_message& message : active.sei.messages) {
    // An unparsed message has no usable payload. Of several parsed messages of one kind, the last
    // one wins.
    if (!message.parsed) continue;
    if (const auto* volume = std::get_if<hevc_mastering_display_colour_volume>(&message.payload)) {
      active.mastering_display = *volume;
    }
    if (const auto* level = std::get_if<hevc_content_light_level_info>(&message.payload)) {
      active.content_light_level = *level;
    }
  }
}

}  // namespace

// Walks the whole record, because the first bytes alone could match by chance: the arrays must end
// exactly where the data does. A record of 23 bytes with no arrays passes. ANDing two bytes tests
// the reserved bits of both at once: 0xFD & 0xFE is 0xFC and passes, 0xFD & 0x7F is 0x7D and
// fails.
bool hevc_is_decoder_config(const BitstreamContext& context) {
  constexpr size_t kFixedSize = 23;
  constexpr size_t kArrayHeaderSize = 3;
  auto bytes = WholeData(context);
  // The version and the reserved bits.
  if (bytes.size() < kFixedSize || bytes[0] != 1 || bytes[13] < 0xF0 || (bytes[15] & bytes[16]) < 0xFC ||
      (bytes[17] & bytes[18]) < 0xF8) {
    return false;
  }
  const size_t numOfArrays = bytes[kFixedSize - 1];
  bytes = bytes.subspan(kFixedSize);
  for (size_t i = 0; i < numOfArrays; ++i) {
    if (bytes.size() < kArrayHeaderSize) return false;
    // Byte 0 of the array header holds the unit type; bytes 1 and 2 hold the count, so 0x00 0x02
    // means two units.
    const size_t numNalus = platform::LoadBe16(&bytes[1]);
    bytes = bytes.subspan(kArrayHeaderSize);
    if (!SkipSizedUnits(bytes, numNalus)) return false;
  }
  return bytes.empty();
}

bool hevc_is_annexb(const BitstreamContext& context) {
  // A copy, so that probing does not move the caller's read position.
  BitstreamContext ahead = context;
  hevc_nalu nalu;
  return WholeData(context).size() >= 6 && !lacks_start_code(ahead) && nalu_OP_READ(ahead, &nalu) == kOk;
}

void hevc_fill_codec_info(VideoInfo& info, const hevc_headers& store, CodecStreamInfo* stream_info) {
  // Without an active SPS both `info` and `stream_info` are left untouched.
  if (!store.active.sps) return;
  const hevc_sps& sps = *store.active.sps;
  const hevc_vui& vui = sps.vui_parameters;
  info.width = static_cast<int32_t>(sps.display_width);
  info.height = static_cast<int32_t>(sps.display_height);
  info.framerate = {sps.frame_rate_num, sps.frame_rate_den};
  info.aspect = {sps.display_aspect_ratio_num, sps.display_aspect_ratio_den};
  SetSampleFormat(info, sps.chroma_format_idc, sps.bit_depth_luma_minus8 + 8, sps.bit_depth_chroma_minus8 + 8);
  SetColour(info, vui.video_full_range_flag, vui.colour_primaries, vui.transfer_characteristics, vui.matrix_coeffs);
  // The VUI flags count only if the SPS carries a VUI, and all three must be set for interlaced;
  // anything else is reported as progressive.
  const bool fields = sps.vui_parameters_present_flag && vui.field_seq_flag && vui.frame_field_info_present_flag;
  info.pic_struct = fields ? E_PIC_STRUCT_INTERLACED : E_PIC_STRUCT_PROGRESSIVE;
  SetMasteringDisplay(info, store.active.mastering_display);
  SetLightLevel(info, store.active.content_light_level);
  if (!stream_info) return;
  const profile_tier_level& ptl = sps.profile_tier_level;
  *stream_info = {.format = FORMAT_HEVC,
                  .profile = ptl.general_profile_idc,
                  .level = ptl.general_level_idc,
                  .tier = ptl.general_tier_flag,
                  .bit_rate = sps.bit_rate,
                  .cbr = sps.cbr};
}

// Takes the context by value, since reading moves it. Formats other than the two HEVC forms give
// `kNoConfiguration`.
Result CodecConfigHevc::ReadForm(BitstreamContext context) {
  if (format_id == FORMAT_HEVC_RAW) return hevc_decoder_config_read(context, &record, &headers);
  if (format_id != FORMAT_HEVC) return kNoConfiguration;
  if (const Result result = SplitWhole(AnnexBCreate(hevc_config_on_unit, &headers, 0, false), WholeData(context))) {
    return result;
  }
  // The units of other codecs often pass for HEVC units of types that are skipped.
  if (!headers.active.sps) return kNoConfiguration;
  // Starts from a fresh record, so that no field of an earlier configuration survives into the one
  // built from `headers`.
  record = {.lengthSizeMinusOne = kBuiltLengthSizeMinusOne};
  return hevc_decoder_config_build(&record, &headers);
}

Result CodecConfigHevc::Parse(const BitstreamContext& context, std::optional<MediaFormat> format) {
  // The old configuration is given up before anything is read, so after a failure `record` is not
  // left marked valid from an earlier call.
  record.valid = 0;
  hevc_headers_free(headers);
  // A format given by the caller skips detection; otherwise the previous `format_id` is the
  // fallback.
  format_id = format ? *format : DetectForm(context, format_id);
  if (const Result result = ReadForm(context)) return result;
  // Must precede `hevc_fill_codec_info`, which takes the mastering display and light level from
  // `active`.
  KeepHdrValues(headers.active);
  hevc_fill_codec_info(video_info, headers, &stream_info);
  return kOk;
}

Result CodecConfigHevc::Serialize(std::vector<uint8_t>& bytes, std::optional<MediaFormat> format) {
  if (format.value_or(format_id) == FORMAT_HEVC_RAW) {
    // Both passes work in the record.
    hevc_decoder_config built = record;
    return SerializeSyntax(bytes, kHevcRawSyntax, [&](CodecPass& s) { hevc_decoder_config_OP(s, &built, &headers); });
  }

  const auto append = [&](const auto& sets, auto write) {
    return AppendParameterSets(bytes, sets,
                               [&](auto& unit, auto* set) { return write(unit, NalPrefix::kStartCode4, set); });
  };
  // VPS, SPS, PPS is the order of reference: an SPS names its VPS and a PPS its SPS, so a reader
  // meets each set before the one that needs it.
  if (const Result result = append(headers.vps_array, hevc_vps_write)) return result;
  if (const Result result = append(headers.sps_array, hevc_sps_write)) return result;
  if (const Result result = append(headers.pps_array, hevc_pps_write)) return result;
  // With no parameter sets to append, an empty `bytes` stays empty and gives `kNotAvailable`.
  return bytes.empty() ? kNotAvailable : kOk;
}

}  // namespace bitstream
