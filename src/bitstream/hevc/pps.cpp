/*
 * Describes the syntax of the picture parameter set once, as a sequence of calls on a `CodecPass`
 * that serves reading and writing alike. The top routine goes through the fields in bitstream
 * order and hands groups of them to helpers, which work on the same record. Flags coded earlier
 * decide which later fields exist, so the order of the calls is the format itself. Most fields
 * that a flag rules out are left untouched and stay 0 in a cleared record.
 */
#include "bitstream/hevc/pps.h"

namespace bitstream {
namespace {

void SliceDefaults(CodecPass& s, hevc_pps* pps) {
  constexpr int QpBdOffsetY = 48;  // That of 16 bits, since the SPS may not be known yet.
  s.Bits(1, FIELD(pps->dependent_slice_segments_enabled_flag));
  s.Bits(1, FIELD(pps->output_flag_present_flag));
  s.Bits(3, FIELD(pps->num_extra_slice_header_bits));
  s.Bits(1, FIELD(pps->sign_data_hiding_enabled_flag));
  s.Bits(1, FIELD(pps->cabac_init_present_flag));
  s.Ue(FIELD(pps->num_ref_idx_l0_default_active_minus1));
  SYNTAX_REQUIRE_RANGE(s, pps->num_ref_idx_l0_default_active_minus1, 0, 14);
  s.Ue(FIELD(pps->num_ref_idx_l1_default_active_minus1));
  SYNTAX_REQUIRE_RANGE(s, pps->num_ref_idx_l1_default_active_minus1, 0, 14);
  s.Se(FIELD(pps->init_qp_minus26));
  // The lower bound is -(26 + 48) = -74. An 8-bit stream, whose own limit would be -26, gets the
  // same wide check.
  SYNTAX_REQUIRE_RANGE(s, pps->init_qp_minus26, -(26 + QpBdOffsetY), 25);
}

void CodingTools(CodecPass& s, hevc_pps* pps) {
  s.Bits(1, FIELD(pps->constrained_intra_pred_flag));
  s.Bits(1, FIELD(pps->transform_skip_enabled_flag));
  s.Bits(1, FIELD(pps->cu_qp_delta_enabled_flag));
  if (pps->cu_qp_delta_enabled_flag) s.Ue(FIELD(pps->diff_cu_qp_delta_depth));
  s.Se(FIELD(pps->pps_cb_qp_offset));
  SYNTAX_REQUIRE_RANGE(s, pps->pps_cb_qp_offset, -12, 12);
  s.Se(FIELD(pps->pps_cr_qp_offset));
  SYNTAX_REQUIRE_RANGE(s, pps->pps_cr_qp_offset, -12, 12);
  s.Bits(1, FIELD(pps->pps_slice_chroma_qp_offsets_present_flag));
  s.Bits(1, FIELD(pps->weighted_pred_flag));
  s.Bits(1, FIELD(pps->weighted_bipred_flag));
  s.Bits(1, FIELD(pps->transquant_bypass_enabled_flag));
}

void Tiles(CodecPass& s, hevc_pps* pps) {
  s.Ue(FIELD(pps->num_tile_columns_minus1));
  s.Ue(FIELD(pps->num_tile_rows_minus1));
  s.Bits(1, FIELD(pps->uniform_spacing_flag));
  if (!pps->uniform_spacing_flag) {
    // The last column and the last row are not coded, since they take what remains of the picture:
    // num_tile_columns_minus1 = 3 means four columns but three widths.
    for (size_t i : s.Each(pps->num_tile_columns_minus1, pps->column_width_minus1, 1)) {
      s.Ue(FIELD(pps->column_width_minus1[i]));
    }
    for (size_t i : s.Each(pps->num_tile_rows_minus1, pps->row_height_minus1, 1))
      s.Ue(FIELD(pps->row_height_minus1[i]));
  }
  s.Bits(1, FIELD(pps->loop_filter_across_tiles_enabled_flag));
}

void Deblocking(CodecPass& s, hevc_pps* pps) {
  s.Bits(1, FIELD(pps->deblocking_filter_override_enabled_flag));
  s.Bits(1, FIELD(pps->pps_deblocking_filter_disabled_flag));
  // A disabled filter has no offsets in the syntax, so both keep the values they had.
  if (pps->pps_deblocking_filter_disabled_flag) return;
  s.Se(FIELD(pps->pps_beta_offset_div2));
  SYNTAX_REQUIRE_RANGE(s, pps->pps_beta_offset_div2, -6, 6);
  s.Se(FIELD(pps->pps_tc_offset_div2));
  SYNTAX_REQUIRE_RANGE(s, pps->pps_tc_offset_div2, -6, 6);
}

void Extensions(CodecPass& s, hevc_pps* pps) {
  s.Bits(1, FIELD(pps->pps_range_extension_flag));
  s.Bits(1, FIELD(pps->pps_multilayer_extension_flag));
  s.Bits(1, FIELD(pps->pps_3d_extension_flag));
  s.Bits(1, FIELD(pps->pps_scc_extension_flag));
  // These four bits stand before the payloads of the known extensions, while the data they
  // announce comes after them. That is why the object is made here but its `Skip` is called last.
  const HevcExtensionData others(s, 4, "pps_extension_4bits");
  if (pps->pps_range_extension_flag) {
    pps_range_extension_OP(s, &pps->pps_range_extension, pps->transform_skip_enabled_flag);
  }
  // The payloads of these two would lie between the range extension and the screen content one. As
  // they cannot be parsed, the position of what follows is unknown and the PPS is given up here.
  s.Ensure(!pps->pps_multilayer_extension_flag && !pps->pps_3d_extension_flag, kNotImplemented);
  if (pps->pps_scc_extension_flag) pps_scc_extension_OP(s, &pps->pps_scc_extension);
  others.Skip();
}

}  // namespace

void pps_range_extension_OP(CodecPass& s, pps_range_extension* h, bool transform_skip_enabled_flag) {
  if (transform_skip_enabled_flag) s.Ue(FIELD(h->log2_max_transform_skip_block_size_minus2));
  s.Bits(1, FIELD(h->cross_component_prediction_enabled_flag));
  s.Bits(1, FIELD(h->chroma_qp_offset_list_enabled_flag));
  if (h->chroma_qp_offset_list_enabled_flag) {
    s.Ue(FIELD(h->diff_cu_chroma_qp_offset_depth));
    s.Ue(FIELD(h->chroma_qp_offset_list_len_minus1));
    // At most 5, which makes six entries, as many as either offset array holds.
    SYNTAX_REQUIRE_RANGE(s, h->chroma_qp_offset_list_len_minus1, 0, 5);
    // The two lists are interleaved in the bitstream, a cb value and then its cr value, so this
    // cannot become two loops.
    for (size_t i : s.Each(h->chroma_qp_offset_list_len_minus1 + 1, h->cb_qp_offset_list)) {
      s.Se(FIELD(h->cb_qp_offset_list[i]));
      s.Se(FIELD(h->cr_qp_offset_list[i]));
    }
  }
  s.Ue(FIELD(h->log2_sao_offset_scale_luma));
  s.Ue(FIELD(h->log2_sao_offset_scale_chroma));
}

void pps_scc_extension_OP(CodecPass& s, pps_scc_extension* h) {
  s.Bits(1, FIELD(h->pps_curr_pic_ref_enabled_flag));
  s.Bits(1, FIELD(h->residual_adaptive_colour_transform_enabled_flag));
  if (h->residual_adaptive_colour_transform_enabled_flag) {
    s.Bits(1, FIELD(h->pps_slice_act_qp_offsets_present_flag));
    s.Se(FIELD(h->pps_act_y_qp_offset_plus5));
    s.Se(FIELD(h->pps_act_cb_qp_offset_plus5));
    s.Se(FIELD(h->pps_act_cr_qp_offset_plus3));
  }
  s.Bits(1, FIELD(h->pps_palette_predictor_initializers_present_flag));
  if (!h->pps_palette_predictor_initializers_present_flag) return;
  s.Ue(FIELD(h->pps_num_palette_predictor_initializers));
  // A count of zero ends the extension: neither the monochrome flag nor the bit depths follow.
  if (h->pps_num_palette_predictor_initializers == 0) return;
  s.Bits(1, FIELD(h->monochrome_palette_flag));
  s.Ue(FIELD(h->luma_bit_depth_entry_minus8));
  SYNTAX_REQUIRE(s, h->luma_bit_depth_entry_minus8, <=, 8);
  if (!h->monochrome_palette_flag) s.Ue(FIELD(h->chroma_bit_depth_entry_minus8));
  // A monochrome palette has no chroma depth in the bitstream; a cleared record then passes this
  // check with 0.
  SYNTAX_REQUIRE(s, h->chroma_bit_depth_entry_minus8, <=, 8);
  const HevcPaletteShape shape{h->pps_num_palette_predictor_initializers, h->monochrome_palette_flag != 0,
                               h->luma_bit_depth_entry_minus8, h->chroma_bit_depth_entry_minus8};
  // The entries have a fixed width given by the depths. Four entries with
  // luma_bit_depth_entry_minus8 = 2 and chroma 0 take 4 * 10 bits for luma and 2 * 4 * 8 for
  // chroma, 104 in all.
  PaletteEntries(s, shape, FIELD(h->pps_palette_predictor_initializer));
}

void pic_parameter_set_rbsp_OP(CodecPass& s, hevc_pps* pps) {
  const CodecPass::Scope scope(s, __func__);
  s.Ue(FIELD(pps->pps_pic_parameter_set_id));
  SYNTAX_REQUIRE(s, pps->pps_pic_parameter_set_id, <, HEVC_PIC_PARAMETER_SET_COUNT);
  // The NAL unit record holds the id as well and the two must agree, so a PPS has to be renumbered
  // in both places.
  SYNTAX_REQUIRE(s, pps->pps_pic_parameter_set_id, ==, pps->nalu.pps_pic_parameter_set_id);
  s.Ue(FIELD(pps->pps_seq_parameter_set_id));
  SYNTAX_REQUIRE(s, pps->pps_seq_parameter_set_id, <, HEVC_SEQ_PARAMETER_SET_COUNT);
  SliceDefaults(s, pps);
  CodingTools(s, pps);
  s.Bits(1, FIELD(pps->tiles_enabled_flag));
  // This flag lies between the tile flag and the tile layout, so `Tiles` cannot directly follow
  // the flag that governs it.
  s.Bits(1, FIELD(pps->entropy_coding_sync_enabled_flag));
  if (pps->tiles_enabled_flag) {
    Tiles(s, pps);
  } else if (s.checking()) {
    // Without tiles these two are not coded but count as 1, so the zero of a cleared record would
    // be wrong. The tile counts need no such step: 0 already means one column and one row.
    pps->uniform_spacing_flag = pps->loop_filter_across_tiles_enabled_flag = 1;
  }
  s.Bits(1, FIELD(pps->pps_loop_filter_across_slices_enabled_flag));
  s.Bits(1, FIELD(pps->deblocking_filter_control_present_flag));
  if (pps->deblocking_filter_control_present_flag) Deblocking(s, pps);
  s.Bits(1, FIELD(pps->pps_scaling_list_data_present_flag));
  if (pps->pps_scaling_list_data_present_flag) scaling_list_data_OP(s, &pps->scaling_list_data);
  s.Bits(1, FIELD(pps->lists_modification_present_flag));
  s.Ue(FIELD(pps->log2_parallel_merge_level_minus2));
  s.Bits(1, FIELD(pps->slice_segment_header_extension_present_flag));
  s.Bits(1, FIELD(pps->pps_extension_present_flag));
  if (pps->pps_extension_present_flag) Extensions(s, pps);
  // The stop bit and the zeros up to the next byte boundary, which have to come after the
  // extensions.
  s.TrailingBits();
}

}  // namespace bitstream
