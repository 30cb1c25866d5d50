// The HEVC sequence parameter set (H.265 7.3.2.2), with the values derived from it.
// Twin of spl/hevc/sps.h: that one reads what the demultiplexer needs, this one the whole syntax to print and write.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bitstream/common/parameter_sets.h"
#include "bitstream/hevc/nal_unit.h"
#include "bitstream/hevc/palette.h"
#include "bitstream/hevc/profile_tier_level.h"
#include "bitstream/hevc/scaling_list.h"
#include "bitstream/hevc/st_ref_pic_set.h"
#include "bitstream/hevc/vui.h"

namespace bitstream {

// What `validate_sps` finds.
inline constexpr Result kHevcBadMinTransformSize = 0xC0302001;
inline constexpr Result kHevcBadMaxTransformSize = 0xC0302002;
inline constexpr Result kHevcBadInterTransformDepth = 0xC0302003;
inline constexpr Result kHevcBadIntraTransformDepth = 0xC0302004;

struct sps_range_extension {
  uint8_t transform_skip_rotation_enabled_flag{};
  uint8_t transform_skip_context_enabled_flag{};
  uint8_t implicit_rdpcm_enabled_flag{};
  uint8_t explicit_rdpcm_enabled_flag{};
  uint8_t extended_precision_processing_flag{};
  uint8_t intra_smoothing_disabled_flag{};
  uint8_t high_precision_offsets_enabled_flag{};
  uint8_t persistent_rice_adaptation_enabled_flag{};
  uint8_t cabac_bypass_alignment_enabled_flag{};
};

struct sps_scc_extension {
  uint8_t sps_curr_pic_ref_enabled_flag{};
  uint8_t palette_mode_enabled_flag{};
  uint32_t palette_max_size{};
  uint32_t delta_palette_max_predictor_size{};
  uint8_t sps_palette_predictor_initializers_present_flag{};
  uint32_t sps_num_palette_predictor_initializers_minus1{};
  HevcPalette sps_palette_predictor_initializer;
  uint8_t motion_vector_resolution_control_idc{};
  uint8_t intra_boundary_filtering_disabled_flag{};
};

struct hevc_sps {
  hevc_nalu nalu{};
  uint8_t sps_video_parameter_set_id{};
  uint8_t sps_max_sub_layers_minus1{};
  uint8_t sps_temporal_id_nesting_flag{};
  bitstream::profile_tier_level profile_tier_level{};
  uint32_t sps_seq_parameter_set_id{};
  uint32_t chroma_format_idc{};
  uint8_t separate_colour_plane_flag{};
  uint32_t pic_width_in_luma_samples{};
  uint32_t pic_height_in_luma_samples{};
  uint8_t conformance_window_flag{};
  uint32_t conf_win_left_offset{};
  uint32_t conf_win_right_offset{};
  uint32_t conf_win_top_offset{};
  uint32_t conf_win_bottom_offset{};
  uint32_t bit_depth_luma_minus8{};
  uint32_t bit_depth_chroma_minus8{};
  uint32_t log2_max_pic_order_cnt_lsb_minus4{};
  uint8_t sps_sub_layer_ordering_info_present_flag{};  ///< If 0, all sub-layers have the highest one's next three.
  HevcPerSubLayer<uint32_t> sps_max_dec_pic_buffering_minus1{};
  HevcPerSubLayer<uint32_t> sps_max_num_reorder_pics{};
  HevcPerSubLayer<uint32_t> sps_max_latency_increase_plus1{};
  uint32_t log2_min_luma_coding_block_size_minus3{};
  uint32_t log2_diff_max_min_luma_coding_block_size{};
  uint32_t log2_min_luma_transform_block_size_minus2{};
  uint32_t log2_diff_max_min_luma_transform_block_size{};
  uint32_t max_transform_hierarchy_depth_inter{};
  uint32_t max_transform_hierarchy_depth_intra{};
  uint8_t scaling_list_enabled_flag{};
  uint8_t sps_scaling_list_data_present_flag{};
  bitstream::scaling_list_data scaling_list_data{};
  uint8_t amp_enabled_flag{};
  uint8_t sample_adaptive_offset_enabled_flag{};
  uint8_t pcm_enabled_flag{};
  uint8_t pcm_sample_bit_depth_luma_minus1{};
  uint8_t pcm_sample_bit_depth_chroma_minus1{};
  uint32_t log2_min_pcm_luma_coding_block_size_minus3{};
  uint32_t log2_diff_max_min_pcm_luma_coding_block_size{};
  uint8_t pcm_loop_filter_disabled_flag{};
  uint32_t num_short_term_ref_pic_sets{};
  std::array<bitstream::st_ref_pic_set, 64> st_ref_pic_set{};
  uint8_t long_term_ref_pics_present_flag{};
  uint32_t num_long_term_ref_pics_sps{};
  HevcPerLongTermEntry<uint32_t> lt_ref_pic_poc_lsb_sps{};
  HevcPerLongTermEntry<uint8_t> used_by_curr_pic_lt_sps_flag{};
  uint8_t sps_temporal_mvp_enabled_flag{};
  uint8_t strong_intra_smoothing_enabled_flag{};
  uint8_t vui_parameters_present_flag{};
  hevc_vui vui_parameters{};
  uint8_t sps_extension_present_flag{};
  uint8_t sps_range_extension_flag{};
  uint8_t sps_multilayer_extension_flag{};
  uint8_t sps_3d_extension_flag{};
  uint8_t sps_scc_extension_flag{};
  bitstream::sps_range_extension sps_range_extension{};
  bitstream::sps_scc_extension sps_scc_extension{};
  std::vector<uint8_t> raw;  ///< The bytes it was read from, with the start code if the context began with one.

  // Set by `DeriveHevcSps`.
  uint32_t ChromaArrayType{};
  uint32_t SubWidthC{};
  uint32_t SubHeightC{};
  uint32_t display_width{};
  uint32_t display_height{};  ///< Lines of a frame, also where the pictures are fields.
  int32_t display_aspect_ratio_num{};
  int32_t display_aspect_ratio_den{};
  int32_t frame_rate_num{};
  int32_t frame_rate_den{};
  uint64_t bit_rate{};  ///< This and the next two: of the first schedule of the lowest sub-layer.
  uint64_t cpb_size{};
  uint32_t cbr{};
  uint32_t MinTbLog2SizeY{};
  uint32_t MaxTbLog2SizeY{};
  uint32_t MinCbLog2SizeY{};
  uint32_t CtbLog2SizeY{};
  uint32_t MinCbSizeY{};
  uint32_t CtbSizeY{};
  uint32_t PicWidthInMinCbsY{};
  uint32_t PicWidthInCtbsY{};
  uint32_t PicHeightInMinCbsY{};
  uint32_t PicHeightInCtbsY{};
  uint32_t PicSizeInMinCbsY{};
  uint32_t PicSizeInCtbsY{};
  uint32_t PicSizeInSamplesY{};
  uint32_t PicWidthInSamplesC{};
  uint32_t PicHeightInSamplesC{};
  uint32_t CtbWidthC{};
  uint32_t CtbHeightC{};
  uint8_t valid{};  ///< `validate_sps` passed. The set is stored either way.

  /// The width of slice_pic_order_cnt_lsb and of the long-term pictures' counterparts.
  unsigned PocLsbBits() const { return log2_max_pic_order_cnt_lsb_minus4 + 4; }

  /// With both source flags set, each picture's timing message tells how it was scanned (7.4.4).
  bool HasScanTypePerPicture() const {
    return profile_tier_level.general_progressive_source_flag && profile_tier_level.general_interlaced_source_flag;
  }
};

using HevcSpsArray = ParameterSets<hevc_sps, HEVC_SEQ_PARAMETER_SET_COUNT>;

/// Releases what the record owns; its counts stay as they are.
inline void hevc_sps_free(hevc_sps* sps) {
  sps->sps_scc_extension.sps_palette_predictor_initializer = {};
  sps->raw = {};
}

void sps_range_extension_OP(CodecPass& s, sps_range_extension* h);
CODEC_OPERATIONS(sps_range_extension, kHevcSyntax);

void sps_scc_extension_OP(CodecPass& s, sps_scc_extension* h, const hevc_sps* sps);
CODEC_OPERATIONS(sps_scc_extension, kHevcSyntax);

/// With its trailing bits; `kNotImplemented` for the multilayer and 3D extensions. A read expects a cleared record
/// whose `nalu` is filled.
void sps_rbsp_OP(CodecPass& s, hevc_sps* sps);
CODEC_OPERATIONS(sps_rbsp, kHevcSyntax);
inline constexpr auto& hevc_sps_size = sps_rbsp_OP_SIZE;
inline constexpr auto& hevc_sps_rbsp_write = sps_rbsp_OP_WRITE;

/// Fills in the defaults and derived values of a record just read. `kBadData` when a sub-layer's limits lie below
/// those of the one under it, the cropping leaves no picture, or a coding tree block exceeds the largest picture.
Result DeriveHevcSps(hevc_sps& sps);

/// Checks the derived transform sizes against the coding block sizes, and logs the first contradiction.
Result validate_sps(const hevc_sps* sps);

}  // namespace bitstream
