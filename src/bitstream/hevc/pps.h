// The HEVC picture parameter set (H.265 7.3.2.3).
// Twin of spl/hevc/pps.h: that one reads what the demultiplexer needs, this one the whole syntax to print and write.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bitstream/common/parameter_sets.h"
#include "bitstream/hevc/nal_unit.h"
#include "bitstream/hevc/palette.h"
#include "bitstream/hevc/scaling_list.h"

namespace bitstream {

struct pps_range_extension {
  // The base 2 logarithm of the block size, less 2: 0 allows blocks of 4x4, 3 allows 32x32. It is
  // coded only when the PPS enables transform skip.
  uint32_t log2_max_transform_skip_block_size_minus2{};
  uint8_t cross_component_prediction_enabled_flag{};
  uint8_t chroma_qp_offset_list_enabled_flag{};
  uint32_t diff_cu_chroma_qp_offset_depth{};
  uint32_t chroma_qp_offset_list_len_minus1{};
  // Entry i belongs with entry i of the cr list. Only the first chroma_qp_offset_list_len_minus1 +
  // 1 of the six are coded.
  std::array<int32_t, 6> cb_qp_offset_list{};
  std::array<int32_t, 6> cr_qp_offset_list{};
  uint32_t log2_sao_offset_scale_luma{};
  uint32_t log2_sao_offset_scale_chroma{};
};

struct pps_scc_extension {
  uint8_t pps_curr_pic_ref_enabled_flag{};
  uint8_t residual_adaptive_colour_transform_enabled_flag{};
  uint8_t pps_slice_act_qp_offsets_present_flag{};
  // The three offsets are kept with the bias that their names give, so a field left at 0 does not
  // mean "no offset": here 0 means -5 and 5 means 0.
  int32_t pps_act_y_qp_offset_plus5{};
  int32_t pps_act_cb_qp_offset_plus5{};
  int32_t pps_act_cr_qp_offset_plus3{};
  uint8_t pps_palette_predictor_initializers_present_flag{};
  uint32_t pps_num_palette_predictor_initializers{};
  uint8_t monochrome_palette_flag{};
  uint32_t luma_bit_depth_entry_minus8{};
  uint32_t chroma_bit_depth_entry_minus8{};
  // Each coded component has pps_num_palette_predictor_initializers values, of 8 bits plus the
  // luma or chroma depth above.
  HevcPalette pps_palette_predictor_initializer;
};

// The members follow the order of the syntax, with the extensions as records of their own. A field
// whose condition fails is not coded and keeps its initial zero, apart from the two tile flags
// that become 1 when tiles are off.
struct hevc_pps {
  hevc_nalu nalu{};
  uint32_t pps_pic_parameter_set_id{};
  uint32_t pps_seq_parameter_set_id{};
  uint8_t dependent_slice_segments_enabled_flag{};
  uint8_t output_flag_present_flag{};
  // Three bits, so 0 to 7.
  uint8_t num_extra_slice_header_bits{};
  uint8_t sign_data_hiding_enabled_flag{};
  uint8_t cabac_init_present_flag{};
  uint32_t num_ref_idx_l0_default_active_minus1{};
  uint32_t num_ref_idx_l1_default_active_minus1{};
  // The QP of a slice starts from 26 plus this value, to which the slice adds its own delta.
  // Values below -26 belong to bit depths above 8.
  int32_t init_qp_minus26{};
  uint8_t constrained_intra_pred_flag{};
  uint8_t transform_skip_enabled_flag{};
  uint8_t cu_qp_delta_enabled_flag{};
  uint32_t diff_cu_qp_delta_depth{};
  int32_t pps_cb_qp_offset{};
  int32_t pps_cr_qp_offset{};
  uint8_t pps_slice_chroma_qp_offsets_present_flag{};
  uint8_t weighted_pred_flag{};
  uint8_t weighted_bipred_flag{};
  uint8_t transquant_bypass_enabled_flag{};
  uint8_t tiles_enabled_flag{};
  uint8_t entropy_coding_sync_enabled_flag{};
  uint32_t num_tile_columns_minus1{};
  uint32_t num_tile_rows_minus1{};
  uint8_t uniform_spacing_flag{};
  // One entry fewer than there are columns, each a width in coding tree blocks less 1; with
  // uniform spacing nothing is coded here. The row heights work likewise.
  std::vector<uint32_t> column_width_minus1;
  std::vector<uint32_t> row_height_minus1;
  uint8_t loop_filter_across_tiles_enabled_flag{};
  uint8_t pps_loop_filter_across_slices_enabled_flag{};
  uint8_t deblocking_filter_control_present_flag{};
  uint8_t deblocking_filter_override_enabled_flag{};
  uint8_t pps_deblocking_filter_disabled_flag{};
  // Half of the offset that applies, so 3 means 6 and the range of -6 to 6 covers -12 to 12. The
  // next field is halved too.
  int32_t pps_beta_offset_div2{};
  int32_t pps_tc_offset_div2{};
  uint8_t pps_scaling_list_data_present_flag{};
  // The type is qualified because the member has the same name and would hide it inside the
  // struct. The two extensions below need this as well.
  bitstream::scaling_list_data scaling_list_data{};
  uint8_t lists_modification_present_flag{};
  // The base 2 logarithm of the merge level, less 2: 0 gives 4x4 regions, 1 gives 8x8.
  uint32_t log2_parallel_merge_level_minus2{};
  uint8_t slice_segment_header_extension_present_flag{};
  uint8_t pps_extension_present_flag{};
  uint8_t pps_range_extension_flag{};
  uint8_t pps_multilayer_extension_flag{};
  uint8_t pps_3d_extension_flag{};
  uint8_t pps_scc_extension_flag{};
  bitstream::pps_range_extension pps_range_extension{};
  bitstream::pps_scc_extension pps_scc_extension{};
  std::vector<uint8_t> raw;  ///< The bytes it was read from, with the start code if the context began with one.
};

using HevcPpsArray = ParameterSets<hevc_pps, HEVC_PIC_PARAMETER_SET_COUNT>;

/// Releases what the record owns; its counts stay as they are.
inline void hevc_pps_free(hevc_pps* pps) {
  pps->column_width_minus1 = {};
  pps->row_height_minus1 = {};
  pps->pps_scc_extension.pps_palette_predictor_initializer = {};
  pps->raw = {};
}

/// Makes `count` zeros.
inline Result hevc_pps_array_alloc(std::vector<uint32_t>* array, uint32_t count) {
  // What the vector held is replaced. A failed allocation comes back as the `Result` and not as an
  // exception, and a count of 0 succeeds with an empty vector.
  return CatchOutOfMemory([&] {
    array->assign(count, 0);
    return kOk;
  });
}

// The flag is that of the enclosing PPS, as the extension's first field exists only with it. A
// write needs the same value as the read, or all later bits shift.
void pps_range_extension_OP(CodecPass& s, pps_range_extension* h, bool transform_skip_enabled_flag);
CODEC_OPERATIONS(pps_range_extension, kHevcSyntax);

void pps_scc_extension_OP(CodecPass& s, pps_scc_extension* h);
CODEC_OPERATIONS(pps_scc_extension, kHevcSyntax);

/// With its trailing bits, and without regard to any SPS; `kNotImplemented` for the multilayer and 3D extensions. A
/// read expects a cleared record whose `nalu` is filled.
void pic_parameter_set_rbsp_OP(CodecPass& s, hevc_pps* pps);
CODEC_OPERATIONS(pic_parameter_set_rbsp, kHevcSyntax);
// These are references to the generated operations, so both names reach the same object. They have
// to come after the macro that defines it.
inline constexpr auto& hevc_pps_size = pic_parameter_set_rbsp_OP_SIZE;
inline constexpr auto& hevc_pps_rbsp_write = pic_parameter_set_rbsp_OP_WRITE;

}  // namespace bitstream
