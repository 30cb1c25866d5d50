// The HEVC slice segment header (H.265 7.3.6).
// Twin of spl/hevc/slice.h: that one reads what the demultiplexer needs, this one the whole syntax to print and write.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bitstream/hevc/nal_unit.h"
#include "bitstream/hevc/st_ref_pic_set.h"

namespace bitstream {

struct hevc_headers;

/// What an independent slice segment states, and the dependent segments behind it take over (7.4.7.1).
struct hevc_slice_fields {
  uint32_t slice_type{};
  uint8_t pic_output_flag{};
  uint8_t colour_plane_id{};
  uint32_t slice_pic_order_cnt_lsb{};
  uint8_t short_term_ref_pic_set_sps_flag{};
  uint32_t short_term_ref_pic_set_idx{};
  st_ref_pic_set st_rps{};  ///< Its own, or a copy of the one it chose from the SPS.
  uint32_t num_long_term_sps{};
  uint32_t num_long_term_pics{};
  HevcPerLongTermEntry<uint32_t> lt_idx_sps{};
  HevcPerLongTermEntry<uint32_t> poc_lsb_lt{};  ///< This and the next: from index `num_long_term_sps` on.
  HevcPerLongTermEntry<uint8_t> used_by_curr_pic_lt_flag{};
  HevcPerLongTermEntry<uint8_t> delta_poc_msb_present_flag{};
  HevcPerLongTermEntry<uint32_t> delta_poc_msb_cycle_lt{};
  uint8_t slice_temporal_mvp_enabled_flag{};
  uint8_t slice_sao_luma_flag{};
  uint8_t slice_sao_chroma_flag{};
  uint8_t num_ref_idx_active_override_flag{};
  uint32_t num_ref_idx_l0_active_minus1{};
  uint32_t num_ref_idx_l1_active_minus1{};
  uint8_t ref_pic_list_modification_flag_l0{};
  HevcPerPicture<uint32_t> list_entry_l0{};
  uint8_t ref_pic_list_modification_flag_l1{};
  HevcPerPicture<uint32_t> list_entry_l1{};
  uint8_t mvd_l1_zero_flag{};
  uint8_t cabac_init_flag{};
  uint8_t collocated_from_l0_flag{};
  uint32_t collocated_ref_idx{};

  uint32_t luma_log2_weight_denom{};
  int32_t delta_chroma_log2_weight_denom{};
  HevcPerPicture<uint8_t> luma_weight_l0_flag{};
  HevcPerPicture<uint8_t> chroma_weight_l0_flag{};
  HevcPerPicture<int32_t> delta_luma_weight_l0{};
  HevcPerPicture<int32_t> luma_offset_l0{};
  HevcPerPicture<std::array<int32_t, 2>> delta_chroma_weight_l0{};
  HevcPerPicture<std::array<int32_t, 2>> delta_chroma_offset_l0{};
  HevcPerPicture<uint8_t> luma_weight_l1_flag{};
  HevcPerPicture<uint8_t> chroma_weight_l1_flag{};
  HevcPerPicture<int32_t> delta_luma_weight_l1{};
  HevcPerPicture<int32_t> luma_offset_l1{};
  HevcPerPicture<std::array<int32_t, 2>> delta_chroma_weight_l1{};
  HevcPerPicture<std::array<int32_t, 2>> delta_chroma_offset_l1{};

  uint32_t five_minus_max_num_merge_cand{};
  uint8_t use_integer_mv_flag{};
  int32_t slice_qp_delta{};
  int32_t slice_cb_qp_offset{};
  int32_t slice_cr_qp_offset{};
  int32_t slice_act_y_qp_offset{};
  int32_t slice_act_cb_qp_offset{};
  int32_t slice_act_cr_qp_offset{};
  uint8_t cu_chroma_qp_offset_enabled_flag{};
  uint8_t deblocking_filter_override_flag{};
  uint8_t slice_deblocking_filter_disabled_flag{};
  int32_t slice_beta_offset_div2{};
  int32_t slice_tc_offset_div2{};
  uint8_t slice_loop_filter_across_slices_enabled_flag{};

  bool IsB() const { return slice_type == HEVC_SLICE_B; }
  bool IsPredicted() const { return slice_type == HEVC_SLICE_P || IsB(); }

  /// The positions in use of reference picture list 0, or else 1.
  uint64_t ActiveReferences(bool l0) const {
    return (l0 ? num_ref_idx_l0_active_minus1 : num_ref_idx_l1_active_minus1) + uint64_t{1};
  }
};

struct hevc_slice_header : hevc_slice_fields {
  hevc_nalu nalu{};
  uint8_t first_slice_segment_in_pic_flag{};
  uint8_t no_output_of_prior_pics_flag{};
  uint32_t slice_pic_parameter_set_id{};
  uint8_t dependent_slice_segment_flag{};
  uint32_t slice_segment_address{};
  uint32_t num_entry_point_offsets{};
  uint32_t offset_len_minus1{};
  std::vector<uint32_t> entry_point_offset_minus1;
  uint32_t slice_segment_header_extension_length{};
  std::vector<uint8_t> slice_segment_header_extension_data_byte;
};

inline void hevc_slice_reset(hevc_slice_header* slice) { *slice = {}; }

/// Slices belong to the pool of their store and are not handed on.
inline Result hevc_slice_copy(const hevc_slice_header*, hevc_slice_header*) { return kNotImplemented; }

/// Reads the header behind `nalu` into a new `active.current_slice`, activates its parameter sets and brings the
/// decoding state up to date. On success it sets the slice type and header size in `nalu`; a failure leaves no
/// current slice and no current picture.
Result hevc_slice_header_read(BitstreamContext& context, hevc_nalu* nalu, hevc_headers& store);

/// Works on `active.current_slice`, up to and with its byte alignment. Only a read changes the rest of the store. The
/// other passes first give the two arrays as many entries as their counts say, zeros where they lacked some.
/// `kMissingParameterSet` unless the PPS, its SPS and its VPS are all stored.
void hevc_slice_header_OP(CodecPass& s, hevc_headers& store);
CODEC_OPERATIONS(hevc_slice_header, kHevcSyntax);

void ref_pic_lists_modification_OP(CodecPass& s, hevc_slice_header* h, int32_t NumPicTotalCurr);
CODEC_OPERATIONS(ref_pic_lists_modification, kHevcSyntax);

void hevc_pred_weight_table_OP(CodecPass& s, hevc_slice_header* h, uint32_t ChromaArrayType);
CODEC_OPERATIONS(hevc_pred_weight_table, kHevcSyntax);

void byte_alignment_OP(CodecPass& s);
CODEC_OPERATIONS(byte_alignment, kHevcSyntax);

}  // namespace bitstream
