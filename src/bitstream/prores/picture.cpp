/*
 * Codes the picture header and works out how a picture divides into macroblocks and slices, for a
 * caller that then walks the slices. Objects find each other through the parent slots of the
 * context: a picture registers itself and needs the frame header already there, the slice table
 * takes its length from the picture, and a slice looks up its place and coded size.
 */
#include "bitstream/prores/picture.h"

#include <algorithm>

namespace bitstream {
namespace {

constexpr uint32_t kMbSize = 16;
constexpr unsigned kLog2SliceSizeBits = 2;

// Rounds up, so a partly filled macroblock counts: 1080 lines make 68.
constexpr uint32_t InMacroblocks(uint32_t samples) { return (samples + kMbSize - 1) / kMbSize; }

}  // namespace

void ProResPictureHeader::Syntax(Pass& s) {
  const uint64_t start = s.BitPosition();
  s.Bits(5, FIELD(picture_header_size));
  s.Reserved(3, 0);
  s.Bits(32, FIELD(picture_size));
  s.Bits(16, FIELD(deprecated_number_of_slices));
  s.Reserved(2, 0);
  s.Bits(kLog2SliceSizeBits, FIELD(log2_desired_slice_size_in_mb));
  s.Reserved(4, 0);
  SkipToProResEnd(s, start, picture_header_size);
}

void ProResSliceTable::Syntax(Pass& s) {
  const ProResPicture* picture = GetParent<ProResPicture>(s.context(), kProResPictureSlot);
  if (!picture) return s.Fail(kBadData);
  // Needs the derived layout: 1920 by 1080 progressive in slices of 8 macroblocks has 15 per row
  // and 68 rows, so 1020 entries.
  s.Values(16, FIELD(coded_size_of_slice), uint64_t{picture->number_of_slices_per_row} * picture->height_in_mb);
}

void ProResSliceHeader::Syntax(Pass& s) {
  const ProResFrameHeader* frame_header = GetParent<ProResFrameHeader>(s.context(), kProResFrameHeaderSlot);
  if (!frame_header) return s.Fail(kBadData);
  const uint64_t start = s.BitPosition();
  s.Bits(5, FIELD(slice_header_size));
  s.Reserved(3, 0);
  s.Bits(8, FIELD(quantization_index));
  s.Bits(16, FIELD(coded_size_of_y_data));
  s.Bits(16, FIELD(coded_size_of_cb_data));
  if (frame_header->alpha_channel_type) s.Bits(16, FIELD(coded_size_of_cr_data));
  SkipToProResEnd(s, start, slice_header_size);
}

void ProResSlice::Syntax(Pass& s) {
  const BitstreamContext& context = s.context();
  const auto* frame_header = GetParent<ProResFrameHeader>(context, kProResFrameHeaderSlot);
  const auto* place_picture = GetParent<ProResPicture>(context, kProResPictureSlot);
  const auto* place_row = GetParent<int32_t>(context, kProResSliceRowSlot);
  const auto* place_number = GetParent<int32_t>(context, kProResSliceNumberSlot);
  if (!frame_header || !place_picture || !place_row || !place_number) return s.Fail(kBadData);
  s.Nested(slice_header);
  if (!s.ok()) return;

  const ProResPicture& picture = *place_picture;
  const std::vector<uint16_t>& sizes = picture.slice_table.coded_size_of_slice;
  // A negative row or number turns into a huge unsigned value here and fails the range check
  // below. The table is filled apart from the layout, so its length is tested as well.
  const auto row = static_cast<uint32_t>(*place_row);
  const auto number = static_cast<uint32_t>(*place_number);
  const uint64_t index = uint64_t{picture.number_of_slices_per_row} * row + number;
  if (row >= picture.height_in_mb || number >= picture.slice_size_in_mb.size() || index >= sizes.size()) {
    return s.Fail(kBadData);
  }

  const bool has_alpha = frame_header->alpha_channel_type != 0;
  // Bytes of the slice behind its Cb data, signed so that an excess shows as negative. A slice of
  // 1000 with header 6, Y 500 and Cb 200 leaves 294: all Cr without alpha, else Cr and then alpha.
  const int32_t behind_cb = sizes[index] - slice_header.slice_header_size - slice_header.coded_size_of_y_data -
                            slice_header.coded_size_of_cb_data;
  if (behind_cb < (has_alpha ? slice_header.coded_size_of_cr_data : 0)) return s.Fail(kBadData);
  s.Fail(kNotImplemented);
  if (IsPrinting(s)) return;

  const uint32_t macroblocks = picture.slice_size_in_mb[number];
  number_of_luma_blocks = 4 * macroblocks;
  number_of_chroma_blocks = (frame_header->chroma_format == ProResFrameHeader::k444 ? 4 : 2) * macroblocks;
  y_data_size = slice_header.coded_size_of_y_data;
  cb_data_size = slice_header.coded_size_of_cb_data;
  cr_data_size = has_alpha ? slice_header.coded_size_of_cr_data : behind_cb;
  if (!has_alpha) return;
  // The last row may be short: at height 1080, row 67 has 1080 - 1072 = 8 lines. The row check
  // above keeps the subtraction from wrapping.
  alpha_lines = std::min(kMbSize, picture.picture_height - kMbSize * row);
  number_of_alpha_values = alpha_lines * macroblocks * kMbSize;
}

void ProResPicture::Syntax(Pass& s) {
  SetParent(s.context(), kProResPictureSlot, this);
  const ProResFrameHeader* frame_header = GetParent<ProResFrameHeader>(s.context(), kProResFrameHeaderSlot);
  if (!frame_header) return s.Fail(kBadData);
  const auto derives = [&] { return s.ok() && !IsPrinting(s); };
  const uint64_t start = s.BitPosition();
  // Geometry needs the frame header alone; the slice layout must wait for the slice size in the
  // picture header.
  if (derives()) DeriveGeometry(*frame_header);
  s.Nested(picture_header);
  if (derives()) DeriveSliceLayout();
  SkipToProResEnd(s, start, picture_header.picture_size);
}

void ProResPicture::DeriveGeometry(const ProResFrameHeader& frame_header) {
  picture_height = frame_header.vertical_size;
  if (frame_header.interlace_mode != ProResFrameHeader::kProgressive) {
    first_field_height = (picture_height + 1) / 2;
    second_field_height = picture_height / 2;
    // The top field gets the odd line, and picture 0 is top in top-first mode, picture 1 in
    // bottom-first. With 1081 lines the top has 541 and the bottom 540.
    const auto mode_if_top = picture_number ? ProResFrameHeader::kBottomFieldFirst : ProResFrameHeader::kTopFieldFirst;
    picture_height = frame_header.interlace_mode == mode_if_top ? first_field_height : second_field_height;
  }
  width_in_mb = InMacroblocks(frame_header.horizontal_size);
  height_in_mb = InMacroblocks(picture_height);
}

// Slices of the desired size, and then of each smaller power of two for what remains.
void ProResPicture::DeriveSliceLayout() {
  slice_size_in_mb.clear();
  uint32_t size = 1U << (picture_header.log2_desired_slice_size_in_mb & BitMask(kLog2SliceSizeBits));
  // Ends at the latest with size 1, which leaves no remainder. A width of 45 with size 8 gives
  // five 8s, one 4 and one 1, seven slices.
  for (uint32_t left = width_in_mb; left > 0; size /= 2) {
    slice_size_in_mb.insert(slice_size_in_mb.end(), left / size, size);
    left %= size;
  }
  number_of_slices_per_row = static_cast<uint32_t>(slice_size_in_mb.size());
}

}  // namespace bitstream
