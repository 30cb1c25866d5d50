// The AVC slice header (H.264 7.3.3) and the variables derived from it (7.4.3).
// Twin of spl/h264/slice.h: that one reads what the demultiplexer needs, this one the whole syntax to print and write.
#pragma once

#include <array>
#include <cstdint>

#include "bitstream/avc/pps.h"

namespace bitstream {

struct avc_headers;

enum AvcReferenceList : uint8_t { AVC_LIST0, AVC_LIST1, kAvcLists };

/// The longest reference list, which a field can have.
inline constexpr size_t kAvcMaxReferences = 32;

template <class T, size_t kEntries = kAvcMaxReferences>
using AvcPerList = std::array<std::array<T, kEntries>, kAvcLists>;

/// The entry whose modification_of_pic_nums_idc is 3 ends a list and is stored.
struct avc_ref_pic_list_modification {
  uint8_t ref_pic_list_modification_flag_l0{};
  uint8_t ref_pic_list_modification_flag_l1{};
  AvcPerList<uint32_t, kAvcMaxReferences + 1> modification_of_pic_nums_idc{};
  AvcPerList<uint32_t, kAvcMaxReferences + 1> abs_diff_pic_num_minus1{};
  AvcPerList<uint32_t, kAvcMaxReferences + 1> long_term_pic_num{};
};

/// Weights that are not coded stay 0.
struct avc_pred_weight_table {
  uint32_t luma_log2_weight_denom{};
  uint32_t chroma_log2_weight_denom{};
  AvcPerList<uint8_t> luma_weight_flag{};
  AvcPerList<int32_t> luma_weight{};
  AvcPerList<int32_t> luma_offset{};
  AvcPerList<uint8_t> chroma_weight_flag{};
  AvcPerList<std::array<int32_t, 2>> chroma_weight{};  ///< Cb, then Cr.
  AvcPerList<std::array<int32_t, 2>> chroma_offset{};
};

struct avc_dec_ref_pic_marking {
  struct Operation {
    uint32_t memory_management_control_operation{};
    uint32_t difference_of_pic_nums_minus1{};
    uint32_t long_term_pic_num{};
    uint32_t long_term_frame_idx{};
    uint32_t max_long_term_frame_idx_plus1{};
  };

  uint8_t no_output_of_prior_pics_flag{};
  uint8_t long_term_reference_flag{};
  uint8_t adaptive_ref_pic_marking_mode_flag{};
  std::array<Operation, 33> operations{};  ///< Operation 0 ends the list and is stored.
  uint8_t has_mmco5{};
  uint8_t has_mmco6{};
};

struct avc_slice_header {
  avc_nalu nalu{};
  uint32_t first_mb_in_slice{};
  uint32_t slice_type_raw{};
  uint32_t slice_type{};  ///< An `AvcSliceType`; each pass sets it from `slice_type_raw`.
  uint32_t pic_parameter_set_id{};
  uint8_t colour_plane_id{};
  uint32_t frame_num{};
  uint8_t field_pic_flag{};
  uint8_t bottom_field_flag{};
  uint32_t idr_pic_id{};
  uint32_t pic_order_cnt_lsb{};
  int32_t delta_pic_order_cnt_bottom{};
  std::array<int32_t, 2> delta_pic_order_cnt{};
  uint32_t redundant_pic_cnt{};
  uint8_t direct_spatial_mv_pred_flag{};
  uint8_t num_ref_idx_active_override_flag{};
  uint32_t num_ref_idx_l0_active_minus1{};
  uint32_t num_ref_idx_l1_active_minus1{};
  uint32_t cabac_init_idc{};
  int32_t slice_qp_delta{};
  uint8_t sp_for_switch_flag{};
  int32_t slice_qs_delta{};
  uint32_t disable_deblocking_filter_idc{};
  int32_t slice_alpha_c0_offset_div2{};
  int32_t slice_beta_offset_div2{};
  uint32_t slice_group_change_cycle{};
  avc_ref_pic_list_modification ref_pic_list_modification{};
  avc_pred_weight_table pred_weight_table{};
  avc_dec_ref_pic_marking dec_ref_pic_marking{};
  uint8_t nal_ref_idc{};
  uint8_t valid{};

  // Left to the stream reader.
  int32_t TopFieldOrderCnt{};
  int32_t BottomFieldOrderCnt{};
  int32_t PicOrderCnt{};
  int32_t PicOrderCntMsb{};
  uint32_t absFrameNum{};

  // Derived by `avc_slice_header_read`.
  uint8_t IdrPicFlag{};
  uint8_t MbaffFrameFlag{};
  uint32_t PicHeightInMbs{};
  uint32_t PicHeightInSamplesL{};
  uint32_t PicHeightInSamplesC{};
  uint32_t PicSizeInMbs{};
  uint32_t MaxPicNum{};
  uint32_t CurrPicNum{};
  int32_t SliceQPY{};
};

/// Reads the header behind `nalu`, whose `slice_header_size` it sets, against the store's parameter sets.
/// `kMissingParameterSet` when one is not stored.
Result avc_slice_header_read(BitstreamContext& context, avc_nalu* nalu, const avc_headers& store,
                             avc_slice_header* header);

void slice_header_OP(CodecPass& s, const avc_nalu& nalu, const avc_headers& store, avc_slice_header* header);
CODEC_OPERATIONS(slice_header, kAvcSyntax);

/// The alignment that opens CABAC slice data (7.3.4).
void cabac_alignment_one_bit_OP(CodecPass& s, const AvcPpsArray& pps_array, const avc_slice_header& header);
CODEC_OPERATIONS(cabac_alignment_one_bit, kAvcSyntax);

void ref_pic_list_modification_OP(CodecPass& s, avc_ref_pic_list_modification* lists, uint32_t slice_type);
CODEC_OPERATIONS(ref_pic_list_modification, kAvcSyntax);

void pred_weight_table_OP(CodecPass& s, avc_slice_header* header, uint32_t ChromaArrayType);
CODEC_OPERATIONS(pred_weight_table, kAvcSyntax);

void dec_ref_pic_marking_OP(CodecPass& s, avc_dec_ref_pic_marking* pmarking, bool IdrPicFlag);
CODEC_OPERATIONS(dec_ref_pic_marking, kAvcSyntax);

}  // namespace bitstream
