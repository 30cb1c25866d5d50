// The MPEG-2 video headers of a picture and its slices (H.262 6.2.3, 6.2.4).
// Twin of spl/ves/headers.h: that one reads what the demultiplexer needs, this one the whole syntax.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bitstream/mpeg2v/content_description.h"
#include "bitstream/mpeg2v/sequence.h"

namespace bitstream {

/// H.262 Table 6-12.
enum Mpeg2PictureType : uint8_t { MPEG2_PIC_TYPE_I = 1, MPEG2_PIC_TYPE_P, MPEG2_PIC_TYPE_B };

/// H.262 Table 6-14.
enum Mpeg2PictureStructure : uint8_t {
  MPEG2_PIC_STRUCT_RESERVER,
  MPEG2_PIC_STRUCT_TOP_FIELD,
  MPEG2_PIC_STRUCT_BOTTOM_FIELD,
  MPEG2_PIC_STRUCT_FRAME,
};

struct picture_header {
  /// An item can be 10 bits in the stream and is a hundred bytes here, so a read gives `kOutOfMemory` beyond this.
  static constexpr size_t kMaxItems = 65536;

  uint16_t temporal_reference{};
  uint8_t picture_coding_type{};
  uint16_t vbv_delay{};
  uint8_t full_pel_forward_vector{};
  uint8_t forward_f_code{};
  uint8_t full_pel_backward_vector{};
  uint8_t backward_f_code{};
  std::vector<content_description_data> items;  ///< One that failed a check is kept as far as it was read.
  uint8_t present{};

  uint64_t item_count() const { return items.size(); }
};

struct picture_coding_extension {
  std::array<std::array<uint8_t, 2>, 2> f_code{};
  uint8_t intra_dc_precision{};
  uint8_t picture_structure{};
  uint8_t top_field_first{};
  uint8_t frame_pred_frame_dct{};
  uint8_t concealment_motion_vectors{};
  uint8_t q_scale_type{};
  uint8_t intra_vlc_format{};
  uint8_t alternate_scan{};
  uint8_t repeat_first_field{};
  uint8_t chroma_420_type{};
  uint8_t progressive_frame{};
  uint8_t composite_display_flag{};
  uint8_t v_axis{};
  uint8_t field_sequence{};
  uint8_t sub_carrier{};
  uint8_t burst_amplitude{};
  uint8_t sub_carrier_phase{};
  uint8_t present{};
};

struct quant_matrix_extension {
  uint8_t load_intra_quantiser_matrix{};
  Mpeg2Matrix intra_quantiser_matrix{};
  uint8_t load_non_intra_quantiser_matrix{};
  Mpeg2Matrix non_intra_quantiser_matrix{};
  uint8_t load_chroma_intra_quantiser_matrix{};
  Mpeg2Matrix chroma_intra_quantiser_matrix{};
  uint8_t load_chroma_non_intra_quantiser_matrix{};
  Mpeg2Matrix chroma_non_intra_quantiser_matrix{};
};

struct picture_display_extension {
  int32_t number_of_frame_centre_offsets{};  ///< Not coded: every pass sets it.
  std::array<int16_t, 3> frame_centre_horizontal_offset{};
  std::array<int16_t, 3> frame_centre_vertical_offset{};
};

/// Without extra_information_slice, which a read drops, and without the macroblocks.
struct slice_header {
  uint8_t slice_start_code{};
  uint8_t slice_vertical_position_extension{};
  uint8_t priority_breakpoint{};
  uint8_t quantiser_scale_code{};
  uint8_t intra_slice_flag{};
  uint8_t intra_slice{};
  uint8_t slice_picture_id_enable{};
  uint8_t slice_picture_id{};
};

/// 1 to 3 (H.262 6.3.12).
int32_t number_of_frame_centre_offsets(const sequence_extension* sequence, const picture_coding_extension* picture);

void picture_header_OP(CodecPass& s, picture_header* h);
CODEC_OPERATIONS(picture_header, kMpeg2Syntax);

void picture_coding_extension_OP(CodecPass& s, picture_coding_extension* h);
CODEC_OPERATIONS(picture_coding_extension, kMpeg2Syntax);

void quant_matrix_extension_OP(CodecPass& s, quant_matrix_extension* h);
CODEC_OPERATIONS(quant_matrix_extension, kMpeg2Syntax);

/// Every pass fails without both extensions.
void picture_display_extension_OP(CodecPass& s, const sequence_extension* sequence,
                                  const picture_coding_extension* picture, picture_display_extension* h);
CODEC_OPERATIONS(picture_display_extension, kMpeg2Syntax);

// The other codecs have slice headers too.
namespace mpeg2v {

/// `scalable` is null in a sequence without that extension.
void slice_header_OP(CodecPass& s, const sequence_scalable_extension* scalable, slice_header* h, int32_t frame_height);
CODEC_OPERATIONS(slice_header, kMpeg2Syntax);

}  // namespace mpeg2v
}  // namespace bitstream
