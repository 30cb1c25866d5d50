#include "bitstream/mpeg2v/headers.h"

#include <iterator>
#include <utility>

#include "bitstream/common/video_ratios.h"
#include "standards/mpeg2_video.h"

namespace bitstream {
namespace {

constexpr uint8_t kUnspecifiedVideoFormat = 5;
constexpr uint8_t kUnspecifiedColour = 2;
constexpr unsigned kSizeValueBits = 12;

/// The forbidden and reserved codes count as 30 frames a second.
Ratio FrameRateOf(uint8_t frame_rate_code) {
  using namespace standards::mpeg2_video;
  const uint32_t index = uint32_t{frame_rate_code} - kFirstFrameRateCode;
  if (index >= kFrameRates.size()) return {30, 1};
  return {kFrameRates[index].num, kFrameRates[index].den};
}

/// H.262 Table 6-3; other codes count as square samples.
constexpr std::pair<uint8_t, Ratio> kDisplayAspectRatios[] = {{2, {4, 3}}, {3, {16, 9}}, {4, {221, 100}}};

/// The bits of profile_and_level_indication under `mask` that stand for a profile, a level or both.
struct Indication {
  uint8_t mask;
  uint8_t code;
  Mpeg2Profile profile;
  Mpeg2Level level;
};

constexpr uint8_t kProfileBits = 0xF0;  // Each with the escape bit.
constexpr uint8_t kLevelBits = 0x8F;
constexpr uint8_t kAllBits = 0xFF;

/// H.262 Tables 8-2 to 8-4.
constexpr Indication kIndications[] = {
    {kProfileBits, 0x10, MPEG2_PROFILE_HIGH, {}},
    {kProfileBits, 0x20, MPEG2_PROFILE_SPATIALLY_SCALABLE, {}},
    {kProfileBits, 0x30, MPEG2_PROFILE_SNR_SCALABLE, {}},
    {kProfileBits, 0x40, MPEG2_PROFILE_MAIN, {}},
    {kProfileBits, 0x50, MPEG2_PROFILE_SIMPLE, {}},
    {kLevelBits, 0x02, {}, MPEG2_LEVEL_HIGH_P},
    {kLevelBits, 0x04, {}, MPEG2_LEVEL_HIGH},
    {kLevelBits, 0x06, {}, MPEG2_LEVEL_HIGH_1440},
    {kLevelBits, 0x08, {}, MPEG2_LEVEL_MAIN},
    {kLevelBits, 0x0A, {}, MPEG2_LEVEL_LOW},
    {kAllBits, 0x82, MPEG2_PROFILE_422, MPEG2_LEVEL_HIGH},
    {kAllBits, 0x85, MPEG2_PROFILE_422, MPEG2_LEVEL_MAIN},
    {kAllBits, 0x8A, MPEG2_PROFILE_MULTI_VIEW, MPEG2_LEVEL_HIGH},
    {kAllBits, 0x8B, MPEG2_PROFILE_MULTI_VIEW, MPEG2_LEVEL_HIGH_1440},
    {kAllBits, 0x8D, MPEG2_PROFILE_MULTI_VIEW, MPEG2_LEVEL_MAIN},
    {kAllBits, 0x8E, MPEG2_PROFILE_MULTI_VIEW, MPEG2_LEVEL_LOW},
};

template <class Record>
Record* Cleared(Record* record) {
  *record = {};
  return record;
}

Result MarkPresent(Result result, auto* record) {
  record->present = result == kOk;
  return result;
}

void SetUnspecifiedColour(sequence_display_extension& display) {
  display.colour_description = 0;
  display.colour_primaries = display.transfer_characteristics = display.matrix_coefficients = kUnspecifiedColour;
}

void DeriveFormat(mpeg2_headers& store, const sequence_extension& extension) {
  const sequence_header& header = store.seq_header;
  store.frame_width = header.horizontal_size_value | extension.horizontal_size_extension << kSizeValueBits;
  store.frame_height = header.vertical_size_value | extension.vertical_size_extension << kSizeValueBits;

  Ratio aspect = ReduceRatio(store.frame_width, store.frame_height);
  for (const auto& [code, ratio] : kDisplayAspectRatios) {
    if (code == header.aspect_ratio_information) aspect = ratio;
  }
  store.aspect_ratio_num = aspect.num;
  store.aspect_ratio_den = aspect.den;

  const Ratio rate = FrameRateOf(header.frame_rate_code);
  store.frame_rate_num = rate.num * (extension.frame_rate_extension_n + 1);
  store.frame_rate_den = rate.den * (extension.frame_rate_extension_d + 1);
}

Result ReadExtension(BitstreamContext& context, uint8_t id, mpeg2_headers* store) {
  Result result = kOk;
  switch (id) {
    case MPEG2_EXTENSION_SEQ:
      result = mpeg2_seq_ext_read(context, &store->seq_header_ext);
      if (result == kOk) mpeg2_seq_ext_derive(store);
      return result;
    case MPEG2_EXTENSION_SEQ_DISPLAY:
      return mpeg2_seq_display_ext_read(context, &store->seq_display_ext);
    case MPEG2_EXTENSION_QUANT_MATRIX:
      return mpeg2_quant_matrix_read(context, &store->quant_matrix_ext);
    case MPEG2_EXTENSION_SEQ_SCALABLE:
      result = mpeg2_seq_scalable_ext_read(context, &store->seq_scalable_ext);
      if (result == kOk) store->seq_scalabe_ext_present = 1;
      return result;
    case MPEG2_EXTENSION_PIC_DISPLAY:
      return mpeg2_pic_display_ext_read(context, &store->seq_header_ext, &store->pic_coding_ext,
                                        &store->pic_display_ext);
    case MPEG2_EXTENSION_PIC_CODING:
      return mpeg2_pic_ext_read(context, &store->pic_coding_ext);
    default:
      return kOk;
  }
}

}  // namespace

Result mpeg2_unit_read(std::span<const uint8_t> unit, mpeg2_headers* store) {
  if (unit.empty()) return kOk;
  BitstreamContext context = ReadContext(unit);
  switch (unit[0]) {
    case MPEG2_STARTCODE_SEQ_HEADER: {
      const Result result = mpeg2_seq_header_read(context, &store->seq_header);
      if (result == kOk) mpeg2_seq_header_derive(store);
      return result;
    }
    case MPEG2_STARTCODE_EXTENSION:
      return unit.size() > 1 ? ReadExtension(context, unit[1] >> 4, store) : kOk;
    case MPEG2_STARTCODE_GROUP:
      return mpeg2_gop_header_read(context, &store->gop_header);
    case MPEG2_STARTCODE_PIC:
      return mpeg2_pic_header_read(context, &store->pic_header);
    default:
      if (!IsMpeg2Slice(unit[0])) return kOk;
      return mpeg2_slice_header_read(context, store->seq_scalabe_ext_present ? &store->seq_scalable_ext : nullptr,
                                     &store->slice_header, static_cast<int32_t>(store->frame_height));
  }
}

Result mpeg2_seq_header_read(BitstreamContext& context, sequence_header* header) {
  return MarkPresent(sequence_header_OP_READ(context, Cleared(header)), header);
}

Result mpeg2_seq_ext_read(BitstreamContext& context, sequence_extension* extension) {
  if (const Result result = sequence_extension_OP_READ(context, Cleared(extension))) return result;
  for (const Indication& indication : kIndications) {
    if ((extension->profile_and_level_indication & indication.mask) != indication.code) continue;
    if (indication.profile) extension->profile = indication.profile;
    if (indication.level) extension->level = indication.level;
  }
  return MarkPresent(kOk, extension);
}

Result mpeg2_seq_display_ext_read(BitstreamContext& context, sequence_display_extension* extension) {
  SetUnspecifiedColour(*Cleared(extension));
  return MarkPresent(sequence_display_extension_OP_READ(context, extension), extension);
}

Result mpeg2_seq_scalable_ext_read(BitstreamContext& context, sequence_scalable_extension* extension) {
  return sequence_scalable_extension_OP_READ(context, Cleared(extension));
}

Result mpeg2_gop_header_read(BitstreamContext& context, group_of_pictures_header* header) {
  return MarkPresent(group_of_pictures_header_OP_READ(context, Cleared(header)), header);
}

Result mpeg2_pic_header_read(BitstreamContext& context, picture_header* header) {
  auto items = std::move(header->items);  // Their storage serves picture after picture.
  Cleared(header)->items = std::move(items);
  return MarkPresent(picture_header_OP_READ(context, header), header);
}

Result mpeg2_pic_ext_read(BitstreamContext& context, picture_coding_extension* extension) {
  return MarkPresent(picture_coding_extension_OP_READ(context, Cleared(extension)), extension);
}

Result mpeg2_quant_matrix_read(BitstreamContext& context, quant_matrix_extension* extension) {
  return quant_matrix_extension_OP_READ(context, Cleared(extension));
}

Result mpeg2_pic_display_ext_read(BitstreamContext& context, const sequence_extension* sequence,
                                  const picture_coding_extension* picture, picture_display_extension* extension) {
  return picture_display_extension_OP_READ(context, sequence, picture, Cleared(extension));
}

Result mpeg2_slice_header_read(BitstreamContext& context, const sequence_scalable_extension* scalable,
                               slice_header* header, int32_t frame_height) {
  return mpeg2v::slice_header_OP_READ(context, scalable, Cleared(header), frame_height);
}

void mpeg2_seq_header_derive(mpeg2_headers* store) {
  DeriveFormat(*store, {});
  store->seq_display_ext.video_format = kUnspecifiedVideoFormat;
  SetUnspecifiedColour(store->seq_display_ext);
  store->seq_display_ext.present = store->seq_scalabe_ext_present = 0;
}

void mpeg2_seq_ext_derive(mpeg2_headers* store) { DeriveFormat(*store, store->seq_header_ext); }

void mpeg2_headers_reset(mpeg2_headers* store) {
  if (!store) return;
  store->pic_header.items = std::vector<content_description_data>();
  store->seq_header.present = store->seq_header_ext.present = store->seq_display_ext.present = 0;
  store->gop_header.present = store->pic_header.present = store->pic_coding_ext.present = 0;
  store->seq_scalabe_ext_present = 0;
}

}  // namespace bitstream
