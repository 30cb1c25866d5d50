#include "bitstream/mpeg2v/codec_config.h"

#include "bitstream/common/codec_config_steps.h"

namespace bitstream {
namespace {

constexpr uint32_t kStartCodePrefix = 0x000001;

Result mpeg2v_config_on_unit(void* store, AnnexB*, const uint8_t* unit, uint64_t size, uint64_t, uint32_t) {
  return mpeg2v_config_parse_unit(static_cast<mpeg2_headers*>(store), {unit, static_cast<size_t>(size)});
}

PicStruct PictureStructure(const picture_coding_extension& picture) {
  int32_t structure = E_PIC_STRUCT_INTERLACED_FRAME;
  if (picture.picture_structure == MPEG2_PIC_STRUCT_TOP_FIELD) {
    structure = E_PIC_STRUCT_FIELD_TOP;
  } else if (picture.picture_structure == MPEG2_PIC_STRUCT_BOTTOM_FIELD) {
    structure = E_PIC_STRUCT_FIELD_BOT;
  } else if (picture.progressive_frame) {
    return E_PIC_STRUCT_PROGRESSIVE;
  }
  structure |= picture.top_field_first ? E_PIC_STRUCT_INTERLACED_TFF : E_PIC_STRUCT_INTERLACED_BFF;
  return static_cast<PicStruct>(picture.repeat_first_field ? structure | kPicStructRepeatFirstField : structure);
}

template <class Header>
void Unit(CodecPass& s, void (*syntax)(CodecPass&, Header*), Header& header) {
  if (!header.present) return;
  s.Reserved(24, kStartCodePrefix);
  syntax(s, &header);
}

}  // namespace

bool mpeg2v_is_elementary(const BitstreamContext& context) {
  const auto bytes = WholeData(context);
  if (bytes.size() < 4 || platform::LoadBe24(bytes.data()) != kStartCodePrefix) return false;
  const uint8_t code = bytes[3];
  return code <= MPEG2_STARTCODE_SLICE_LAST || InRange(code, MPEG2_STARTCODE_USER_DATA, MPEG2_STARTCODE_EXTENSION) ||
         code == MPEG2_STARTCODE_SEQ_END || code == MPEG2_STARTCODE_GROUP;
}

Result mpeg2v_config_parse_unit(mpeg2_headers* store, std::span<const uint8_t> unit) {
  return unit.empty() || IsMpeg2Slice(unit[0]) ? kOk : mpeg2_unit_read(unit, store);
}

void mpeg2v_fill_codec_info(VideoInfo& info, const mpeg2_headers& store, CodecStreamInfo* stream_info) {
  const sequence_header& header = store.seq_header;
  const sequence_extension& extension = store.seq_header_ext;
  const sequence_display_extension& display = store.seq_display_ext;
  SetGeometry(info, store.frame_width, store.frame_height, store);
  SetSampleFormat(info, extension.chroma_format, 8, 8);
  SetColour(info, false, display.colour_primaries, display.transfer_characteristics, display.matrix_coefficients);
  if (extension.progressive_sequence) {
    info.pic_struct = E_PIC_STRUCT_PROGRESSIVE;
  } else if (store.pic_coding_ext.present) {
    info.pic_struct = PictureStructure(store.pic_coding_ext);
  }
  if (!stream_info) return;
  // The units and the widths of the low parts are those of H.262 6.3.3.
  *stream_info = {
      .format = FORMAT_MPEG2V,
      .profile = extension.profile,
      .level = extension.level,
      .bit_rate = ((uint64_t{extension.bit_rate_extension} << 18) + header.bit_rate_value) * 400,
      .buffer_size = ((uint64_t{extension.vbv_buffer_size_extension} << 10) + header.vbv_buffer_size_value) * 16384,
  };
}

Result CodecConfigMpeg2v::Parse(const BitstreamContext& context, std::optional<MediaFormat> format) {
  mpeg2_headers_reset(&headers);
  format_id = format.value_or(mpeg2v_is_elementary(context) ? FORMAT_MPEG2V : format_id);
  if (format_id != FORMAT_MPEG2V) return kNoConfiguration;
  if (const Result result = SplitWhole(AnnexBCreateMpeg2(mpeg2v_config_on_unit, &headers, 0), WholeData(context))) {
    return result;
  }
  if (!headers.seq_header.present || !headers.seq_header_ext.present) return kNoConfiguration;
  mpeg2v_fill_codec_info(video_info, headers, &stream_info);
  return kOk;
}

Result CodecConfigMpeg2v::Serialize(std::vector<uint8_t>& bytes, std::optional<MediaFormat>) {
  return SerializeSyntax(bytes, kMpeg2Syntax, [&](CodecPass& s) {
    Unit(s, sequence_header_OP, headers.seq_header);
    Unit(s, sequence_extension_OP, headers.seq_header_ext);
    Unit(s, sequence_display_extension_OP, headers.seq_display_ext);
    Unit(s, group_of_pictures_header_OP, headers.gop_header);
    Unit(s, picture_header_OP, headers.pic_header);
    Unit(s, picture_coding_extension_OP, headers.pic_coding_ext);
  });
}

}  // namespace bitstream
