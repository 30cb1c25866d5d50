/*
 * Recognises the three forms in which an AVC configuration can come, reads them into one parameter
 * set store, and writes that store out again. `Parse` empties the store, settles the form and
 * reads it; the record comes from the input itself or from `BuildRecord`. The picture and stream
 * facts are filled in only after a successful read. `Serialize` goes by the form and the
 * `kWrapped` flag that `Parse` settled, unless the caller names a form.
 */
#include "bitstream/avc/codec_config.h"

#include "bitstream/common/codec_config_steps.h"

namespace bitstream {
namespace {

/// A length and one byte.
constexpr size_t kMinSizedUnit = 3;

// `store` is the `headers` that `ReadForm` hands to `AnnexBCreate`, so the cast must match that
// type.
Result avc_config_on_unit(void* store, AnnexB*, const uint8_t* unit, uint64_t size, uint64_t, uint32_t) {
  return avc_parameter_set_parse({unit, static_cast<size_t>(size)}, *static_cast<avc_headers*>(store));
}

// The length size goes in first because `avc_decoder_config_build` resets the other fields and
// carries this one over.
Result BuildRecord(avc_decoder_config* config, const avc_headers* store) {
  config->lengthSizeMinusOne = kBuiltLengthSizeMinusOne;
  return avc_decoder_config_build(config, store);
}

/// Skips a count, whose bits are `count_mask`, and that many parameter sets.
bool SkipSets(std::span<const uint8_t>& bytes, uint8_t count_mask) {
  if (bytes.empty()) return false;
  const size_t count = bytes[0] & count_mask;
  bytes = bytes.subspan(1);
  return SkipSizedUnits(bytes, count);
}

}  // namespace

bool avc_is_decoder_config(const BitstreamContext& context) {
  // Seven bytes are the least a record can have: five fixed ones and two counts. In the fifth, six
  // reserved ones stand above the length size minus one, so 0xFE would mean 3-byte lengths.
  auto bytes = WholeData(context);
  // The version, the reserved bits, and a length size other than 3.
  if (bytes.size() < 7 || bytes[0] != 1 || bytes[2] & 0x03 || bytes[4] < 0xFC || bytes[4] == 0xFE || bytes[5] < 0xE0) {
    return false;
  }
  const uint8_t profile = bytes[1];
  bytes = bytes.subspan(5);
  if (!SkipSets(bytes, 0x1F) || !SkipSets(bytes, 0xFF)) return false;
  // A record may end after its picture parameter sets whatever its profile; for these three
  // profiles, bytes that follow are not looked at.
  if (bytes.empty() || profile == kAvcBaseline || profile == kAvcMain || profile == kAvcExtended) return true;
  // The reserved bits above the chroma format and the bit depths.
  if (bytes.size() < 4 || bytes[0] < 0xFC || bytes[1] < 0xF8 || bytes[2] < 0xF8) return false;
  bytes = bytes.subspan(3);
  return SkipSets(bytes, 0xFF);
}

bool avc_is_length_prefixed(const BitstreamContext& context) {
  auto bytes = WholeData(context);
  while (bytes.size() >= kMinSizedUnit && TakeSizedUnit(bytes)) continue;
  return bytes.empty();
}

bool avc_is_annexb(const BitstreamContext& context) {
  BitstreamContext ahead = context;
  avc_nalu nalu;
  return WholeData(context).size() >= 5 && !lacks_start_code(ahead) && nal_unit_OP_READ(ahead, &nalu) == kOk;
}

Result avc_parse_length_prefixed(BitstreamContext& context, avc_decoder_config* config, avc_headers* store) {
  // The cursor moves only after a unit is done, skipped empty ones included, so when a unit fails
  // it still points at that unit's length.
  for (auto bytes = RemainingBytes(context); !bytes.empty(); context.cursor = bytes.data()) {
    const auto unit = bytes.size() >= kMinSizedUnit ? TakeSizedUnit(bytes) : std::nullopt;
    if (!unit) return kBadData;
    if (unit->empty()) continue;
    if (const Result result = avc_parameter_set_parse(*unit, *store)) return result;
  }
  return BuildRecord(config, store);
}

void avc_fill_codec_info(VideoInfo& info, const avc_headers& store, CodecStreamInfo* stream_info) {
  if (!store.active.sps) return;
  const avc_sps& sps = *store.active.sps;
  const avc_vui& vui = sps.vui_parameters;
  SetGeometry(info, sps.display_width, sps.display_height, sps);
  SetSampleFormat(info, sps.chroma_format_idc, sps.BitDepthY, sps.BitDepthC);
  SetColour(info, vui.video_full_range_flag, vui.colour_primaries, vui.transfer_characteristics,
            vui.matrix_coefficients);
  info.pic_struct = sps.frame_mbs_only_flag ? E_PIC_STRUCT_PROGRESSIVE : E_PIC_STRUCT_INTERLACED;
  for (const avc_sei_message& message : store.active.sei.messages) {
    if (!message.valid) continue;
    if (const auto* volume = std::get_if<avc_mastering_display_colour_volume>(&message.payload)) {
      SetMasteringDisplay(info, *volume);
    }
    if (const auto* level = std::get_if<avc_content_light_level_info>(&message.payload)) SetLightLevel(info, *level);
  }
  if (!stream_info) return;
  *stream_info = {.format = FORMAT_AVC,
                  .profile = sps.profile_idc,
                  .level = sps.level_idc,
                  .bit_rate = sps.bit_rate,
                  .cbr = sps.cbr};
}

void CodecConfigAvc::SettleForm(const BitstreamContext& context, std::optional<MediaFormat> format) {
  // Tested even when the caller names the format, because a record must clear a `kWrapped` left by
  // an earlier parse. With `FORMAT_AVC_RAW` named and data that is no record, the flag stays as it
  // was; with nothing named and nothing recognised, `format_id` does too.
  const bool is_record = avc_is_decoder_config(context);
  if (format) {
    format_id = *format;
  } else if (is_record) {
    format_id = FORMAT_AVC_RAW;
  } else if (avc_is_length_prefixed(context)) {
    format_id = FORMAT_AVC_RAW;
    flags |= kWrapped;
  } else if (avc_is_annexb(context)) {
    format_id = FORMAT_AVC;
  }
  if (is_record || format_id == FORMAT_AVC) flags &= ~kWrapped;
}

Result CodecConfigAvc::ReadForm(BitstreamContext context) {
  if (format_id == FORMAT_AVC) {
    const Result result = SplitWhole(AnnexBCreate(avc_config_on_unit, &headers, 0, false), WholeData(context));
    return result ? result : BuildRecord(&record, &headers);
  }
  if (format_id != FORMAT_AVC_RAW) return kNoConfiguration;
  if (flags & kWrapped) return avc_parse_length_prefixed(context, &record, &headers);
  return avc_decoder_config_read(context, &record, &headers);
}

Result CodecConfigAvc::Parse(const BitstreamContext& context, std::optional<MediaFormat> format) {
  // Emptied first because units behind start codes or lengths only add to the store, and sets of
  // an earlier stream would end up in the new record. A failed parse thus loses the old sets,
  // while `video_info` keeps its old values.
  avc_headers_free(headers);
  SettleForm(context, format);
  const Result result = ReadForm(context);
  // Many High profile records end before their extension part; they are as good as any.
  record.complete = result == kOk;
  if (result == kOk) avc_fill_codec_info(video_info, headers, &stream_info);
  return result;
}

Result CodecConfigAvc::Serialize(std::vector<uint8_t>& bytes, std::optional<MediaFormat> format) {
  const MediaFormat form = format.value_or(format_id);
  // A wrapped configuration asked for as `FORMAT_AVC_RAW` comes out behind 16-bit lengths again,
  // not as a record; only `FORMAT_AVC` overrides the flag.
  const bool wrapped = flags & kWrapped && form != FORMAT_AVC;
  if (!wrapped && (form == 0 || form == FORMAT_AVC_RAW)) {
    // Both passes work in the record and in the store's current unit.
    avc_decoder_config built = record;
    const avc_nalu current = headers.active.nalu;
    const Result result =
        SerializeSyntax(bytes, kAvcDecoderConfigSyntax, [&](CodecPass& s) { decoder_config_OP(s, &built, &headers); });
    headers.active.nalu = current;
    return result;
  }

  const NalPrefix prefix = wrapped ? NalPrefix::kLength2 : NalPrefix::kStartCode4;
  const auto write_sps = [&](auto& unit, avc_sps* sps) { return avc_sps_write(unit, prefix, sps); };
  // Picture parameter sets need the sequence sets at hand: the number of scaling lists in their
  // syntax depends on the chroma format.
  const auto write_pps = [&](auto& unit, avc_pps* pps) { return avc_pps_write(unit, prefix, headers.sps_array, pps); };
  if (const Result result = AppendParameterSets(bytes, headers.sps_array, write_sps)) return result;
  if (const Result result = AppendParameterSets(bytes, headers.pps_array, write_pps)) return result;
  return bytes.empty() ? kNotAvailable : kOk;
}

}  // namespace bitstream
