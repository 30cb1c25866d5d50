// The latest MPEG-2 (or MPEG-1) video header of each kind in one stream, and the entry points that read them.
#pragma once

#include <cstdint>
#include <span>

#include "bitstream/mpeg2v/picture.h"
#include "bitstream/mpeg2v/sequence.h"

namespace bitstream {

struct mpeg2_headers {
  sequence_header seq_header;
  sequence_extension seq_header_ext;
  sequence_display_extension seq_display_ext;  ///< Says "unspecified" where the sequence has none.
  sequence_scalable_extension seq_scalable_ext;
  group_of_pictures_header gop_header;
  picture_header pic_header;
  picture_coding_extension pic_coding_ext;
  quant_matrix_extension quant_matrix_ext;
  picture_display_extension pic_display_ext;
  bitstream::slice_header slice_header;
  uint8_t seq_scalabe_ext_present{};

  // Derived from the last good sequence header and extension.
  uint32_t frame_width{};
  uint32_t frame_height{};
  uint32_t frame_rate_num{};
  uint32_t frame_rate_den{};
  uint32_t aspect_ratio_num{};  ///< Of the display.
  uint32_t aspect_ratio_den{};
};

/// Reads one unit, without its 00 00 01, through the entry point for its start code, and derives what follows from
/// it. A unit that the store has no place for, or that is too short to tell, gives `kOk` and changes nothing.
Result mpeg2_unit_read(std::span<const uint8_t> unit, mpeg2_headers* store);

// Each clears its record and reads one unit into it. Only success sets `present`; a failure leaves what was read.

Result mpeg2_seq_header_read(BitstreamContext& context, sequence_header* header);
Result mpeg2_seq_ext_read(BitstreamContext& context, sequence_extension* extension);
/// Colour values that the unit does not give are 2, "unspecified".
Result mpeg2_seq_display_ext_read(BitstreamContext& context, sequence_display_extension* extension);
Result mpeg2_seq_scalable_ext_read(BitstreamContext& context, sequence_scalable_extension* extension);
Result mpeg2_gop_header_read(BitstreamContext& context, group_of_pictures_header* header);
Result mpeg2_pic_header_read(BitstreamContext& context, picture_header* header);
Result mpeg2_pic_ext_read(BitstreamContext& context, picture_coding_extension* extension);
Result mpeg2_quant_matrix_read(BitstreamContext& context, quant_matrix_extension* extension);
Result mpeg2_pic_display_ext_read(BitstreamContext& context, const sequence_extension* sequence,
                                  const picture_coding_extension* picture, picture_display_extension* extension);
Result mpeg2_slice_header_read(BitstreamContext& context, const sequence_scalable_extension* scalable,
                               slice_header* header, int32_t frame_height);
inline constexpr auto mpeg2_user_data_read = user_data_OP_READ;

// These take the arguments of the matching read.

inline constexpr auto mpeg2_seq_header_size = sequence_header_OP_SIZE;
inline constexpr auto mpeg2_seq_header_write = sequence_header_OP_WRITE;
inline constexpr auto mpeg2_seq_ext_size = sequence_extension_OP_SIZE;
inline constexpr auto mpeg2_seq_ext_write = sequence_extension_OP_WRITE;
inline constexpr auto mpeg2_seq_display_ext_size = sequence_display_extension_OP_SIZE;
inline constexpr auto mpeg2_seq_display_ext_write = sequence_display_extension_OP_WRITE;
inline constexpr auto mpeg2_seq_scalable_ext_size = sequence_scalable_extension_OP_SIZE;
inline constexpr auto mpeg2_seq_scalable_ext_write = sequence_scalable_extension_OP_WRITE;
inline constexpr auto mpeg2_gop_header_size = group_of_pictures_header_OP_SIZE;
inline constexpr auto mpeg2_gop_header_write = group_of_pictures_header_OP_WRITE;
inline constexpr auto mpeg2_pic_header_size = picture_header_OP_SIZE;
inline constexpr auto mpeg2_pic_header_write = picture_header_OP_WRITE;
inline constexpr auto mpeg2_pic_ext_size = picture_coding_extension_OP_SIZE;
inline constexpr auto mpeg2_pic_ext_write = picture_coding_extension_OP_WRITE;
inline constexpr auto mpeg2_quant_matrix_size = quant_matrix_extension_OP_SIZE;
inline constexpr auto mpeg2_quant_matrix_write = quant_matrix_extension_OP_WRITE;
inline constexpr auto mpeg2_pic_display_ext_size = picture_display_extension_OP_SIZE;
inline constexpr auto mpeg2_pic_display_ext_write = picture_display_extension_OP_WRITE;
inline constexpr auto mpeg2_slice_header_size = mpeg2v::slice_header_OP_SIZE;
inline constexpr auto mpeg2_slice_header_write = mpeg2v::slice_header_OP_WRITE;
inline constexpr auto mpeg2_user_data_size = user_data_OP_SIZE;
inline constexpr auto mpeg2_user_data_write = user_data_OP_WRITE;

/// After a good sequence header: derives size, aspect ratio and rate, and forgets the display and scalable extensions.
void mpeg2_seq_header_derive(mpeg2_headers* store);
/// After a good sequence extension: derives the same from it and the stored sequence header.
void mpeg2_seq_ext_derive(mpeg2_headers* store);

/// Clears every presence flag and frees the picture header's items; all other values stay. Ignores null.
void mpeg2_headers_reset(mpeg2_headers* store);

}  // namespace bitstream
