/*
 * Codes the slice header in bitstream order and derives the picture variables from it. The
 * operation finds the PPS by the coded id and the SPS through the PPS, then passes both to helpers
 * that each code one stretch of the header. Later helpers test what earlier ones stored, such as
 * slice_type, field_pic_flag and the reference counts, so their order is fixed. The read function
 * clears the header, runs the read pass and derives the rest only after that succeeds.
 */
#include "bitstream/avc/slice_header.h"

#include <bit>

#include "bitstream/avc/headers.h"

namespace bitstream {
namespace {

constexpr int kMaxQp = 51;
// 64 bits wide so that the QP sums below are too: a slice delta near the int32_t limits then fails
// its range check instead of overflowing.
constexpr int64_t kQpBias = 26;

bool is_avc_intra_slice(const avc_slice_header* header) {
  return header->slice_type == AVC_SLICE_I || header->slice_type == AVC_SLICE_SI;
}

bool IsForwardPredicted(const avc_slice_header* header) {
  return header->slice_type == AVC_SLICE_P || header->slice_type == AVC_SLICE_SP;
}

void PictureIdentity(CodecPass& s, const avc_sps& sps, bool idr, avc_slice_header* header) {
  if (sps.separate_colour_plane_flag) {
    s.Bits(2, FIELD(header->colour_plane_id));
    SYNTAX_REQUIRE(s, header->colour_plane_id, <=, 2);
  }
  // The width follows MaxFrameNum: log2_max_frame_num_minus4 of 0 gives 4 bits and frame numbers 0
  // to 15.
  s.Bits(sps.log2_max_frame_num_minus4 + 4, FIELD(header->frame_num));
  if (idr) SYNTAX_REQUIRE(s, header->frame_num, ==, 0);
  // Without field coding in the SPS neither flag is coded, and after a read both are 0, which
  // means a frame.
  if (!sps.frame_mbs_only_flag) {
    s.Bits(1, FIELD(header->field_pic_flag));
    if (header->field_pic_flag) s.Bits(1, FIELD(header->bottom_field_flag));
  }
  if (idr) {
    s.Ue(FIELD(header->idr_pic_id));
    SYNTAX_REQUIRE(s, header->idr_pic_id, <=, 65535);
  }
}

void PictureOrder(CodecPass& s, const avc_sps& sps, const avc_pps& pps, avc_slice_header* header) {
  // The bottom delta relates the two fields of one frame, so a slice of a single field has none.
  const bool has_bottom = pps.bottom_field_pic_order_in_frame_present_flag && !header->field_pic_flag;
  // Type 2, and type 1 with delta_pic_order_always_zero_flag, code nothing here.
  if (sps.pic_order_cnt_type == 0) {
    s.Bits(sps.log2_max_pic_order_cnt_lsb_minus4 + 4, FIELD(header->pic_order_cnt_lsb));
    if (has_bottom) s.Se(FIELD(header->delta_pic_order_cnt_bottom));
  } else if (sps.pic_order_cnt_type == 1 && !sps.delta_pic_order_always_zero_flag) {
    s.Se(FIELD(header->delta_pic_order_cnt[0]));
    if (has_bottom) s.Se(FIELD(header->delta_pic_order_cnt[1]));
  }
}

void ReferenceCounts(CodecPass& s, const avc_pps& pps, avc_slice_header* header) {
  const bool bipredicted = header->slice_type == AVC_SLICE_B;
  if (!bipredicted && !IsForwardPredicted(header)) return;
  if (bipredicted) s.Bits(1, FIELD(header->direct_spatial_mv_pred_flag));
  s.Bits(1, FIELD(header->num_ref_idx_active_override_flag));
  if (!header->num_ref_idx_active_override_flag) {
    // The PPS defaults are copied into the header so that pred_weight_table_OP finds the counts
    // there, whether they were overridden or not.
    header->num_ref_idx_l0_active_minus1 = pps.num_ref_idx_l0_default_active_minus1;
    if (bipredicted) header->num_ref_idx_l1_active_minus1 = pps.num_ref_idx_l1_default_active_minus1;
    return;
  }
  s.Ue(FIELD(header->num_ref_idx_l0_active_minus1));
  // A field can refer to 32 entries, twice as many as a frame, hence 31 against 15 for a count
  // stored minus 1.
  SYNTAX_REQUIRE(s, header->num_ref_idx_l0_active_minus1, <=, (header->field_pic_flag ? 31 : 15));
  if (!bipredicted) return;
  s.Ue(FIELD(header->num_ref_idx_l1_active_minus1));
  SYNTAX_REQUIRE(s, header->num_ref_idx_l1_active_minus1, <=, (header->field_pic_flag ? 31 : 15));
}

/// A nested structure whose failure a read logs once more, under the name `status`.
void Nested(CodecPass& s, const char* status, auto&& syntax) {
  const Result result = s.Try(syntax);
  SYNTAX_REQUIRE_THAT(s, result == kOk, kBadData, "%s(%u) == BITSTREAM_OK(%u)", status, result, kOk);
  s.Fail(result);
}

void References(CodecPass& s, const avc_nalu& nalu, const avc_sps& sps, const avc_pps& pps, avc_slice_header* header) {
  Nested(s, "rplm_status",
         [&] { ref_pic_list_modification_OP(s, &header->ref_pic_list_modification, header->slice_type); });
  // For B slices only weighted_bipred_idc 1 has a coded table; with 2 the weights are implicit and
  // come from picture order counts.
  if ((pps.weighted_pred_flag && IsForwardPredicted(header)) ||
      (pps.weighted_bipred_idc == 1 && header->slice_type == AVC_SLICE_B)) {
    // Separately coded colour planes are each treated as monochrome, so chroma weights are left
    // out whatever chroma_format_idc says.
    Nested(s, "pwt_status",
           [&] { pred_weight_table_OP(s, header, sps.separate_colour_plane_flag ? 0 : sps.chroma_format_idc); });
  }
  if (nalu.nal_ref_idc != 0) {
    Nested(s, "drpm_status",
           [&] { dec_ref_pic_marking_OP(s, &header->dec_ref_pic_marking, nalu.nal_unit_type == AVC_NALU_IDR); });
  }
}

void Quantisers(CodecPass& s, const avc_pps& pps, avc_slice_header* header) {
  s.Se(FIELD(header->slice_qp_delta));
  if (header->slice_type == AVC_SLICE_SP) s.Bits(1, FIELD(header->sp_for_switch_flag));
  if (header->slice_type == AVC_SLICE_SP || header->slice_type == AVC_SLICE_SI) {
    s.Se(FIELD(header->slice_qs_delta));
    // H.264 7.4.3 bounds QSY, not the delta, which may well be negative under a high pic_init_qs_minus26.
    const int64_t QSY = kQpBias + pps.pic_init_qs_minus26 + header->slice_qs_delta;
    // With pic_init_qs_minus26 at 20, a delta of -40 gives 6 and passes, while +10 gives 56 and
    // fails.
    SYNTAX_REQUIRE_RANGE(s, QSY, 0, 51);
  }
}

void Deblocking(CodecPass& s, avc_slice_header* header) {
  s.Ue(FIELD(header->disable_deblocking_filter_idc));
  SYNTAX_REQUIRE(s, header->disable_deblocking_filter_idc, <=, 2);
  // A value of 1 turns the filter off, so no offsets follow; 0 and 2 both code them.
  if (header->disable_deblocking_filter_idc == 1) return;
  s.Se(FIELD(header->slice_alpha_c0_offset_div2));
  SYNTAX_REQUIRE_RANGE(s, header->slice_alpha_c0_offset_div2, -6, +6);
  s.Se(FIELD(header->slice_beta_offset_div2));
  SYNTAX_REQUIRE_RANGE(s, header->slice_beta_offset_div2, -6, +6);
}

void SliceGroupChangeCycle(CodecPass& s, const avc_sps& sps, const avc_pps& pps, avc_slice_header* header) {
  const uint64_t map_units = (sps.pic_width_in_mbs_minus1 + uint64_t{1}) * (sps.pic_height_in_map_units_minus1 + 1);
  const uint64_t rate = pps.slice_group_change_rate_minus1 + uint64_t{1};
  // Rounds up. 99 map units at a rate of 10 give 10, which takes 4 bits, so the check below still
  // has to reject 11 to 15. A limit of 8 also takes 4 bits, because 8 itself is allowed.
  const uint64_t lim = (map_units + rate - 1) / rate;
  // Ceil(Log2(x + 1)) is the width of Ceil(x).
  s.Bits(static_cast<unsigned>(std::bit_width(lim)), FIELD(header->slice_group_change_cycle));
  SYNTAX_REQUIRE(s, header->slice_group_change_cycle, <=, lim);
}

void Derive(const avc_sps& sps, const avc_pps& pps, avc_slice_header* header) {
  // 2 for a field and 1 for a frame. A field halves the height and doubles the picture number
  // range: frame_num 5 gives CurrPicNum 11 in a field and 5 in a frame.
  const uint32_t fields = 1 + header->field_pic_flag;
  header->IdrPicFlag = header->nalu.nal_unit_type == AVC_NALU_IDR;
  header->MbaffFrameFlag = sps.mb_adaptive_frame_field_flag && !header->field_pic_flag;
  header->PicHeightInMbs = sps.FrameHeightInMbs / fields;
  header->PicHeightInSamplesL = header->PicHeightInMbs * 16;
  header->PicHeightInSamplesC = header->PicHeightInMbs * sps.MbHeightC;
  header->PicSizeInMbs = sps.PicWidthInMbs * header->PicHeightInMbs;
  header->MaxPicNum = sps.MaxFrameNum * fields;
  header->CurrPicNum = header->frame_num * fields + header->field_pic_flag;
  const int64_t qp = kQpBias + pps.pic_init_qp_minus26 + header->slice_qp_delta;
  header->SliceQPY = static_cast<int32_t>(qp);
  // Higher bit depths extend the range downwards: a QpBdOffsetY of 12 allows -12 to 51.
  // PicSizeInMbs must be set before this test.
  header->valid = InRange(qp, -sps.QpBdOffsetY, kMaxQp) && header->first_mb_in_slice < header->PicSizeInMbs;
}

}  // namespace

void slice_header_OP(CodecPass& s, const avc_nalu& nalu, const avc_headers& store, avc_slice_header* header) {
  const CodecPass::Scope scope(s, __func__);
  const bool idr = nalu.nal_unit_type == AVC_NALU_IDR;
  s.Ue(FIELD(header->first_mb_in_slice));
  s.Ue(FIELD(header->slice_type_raw));
  SYNTAX_REQUIRE(s, header->slice_type_raw, <=, 10);
  header->slice_type = ReduceAvcSliceType(header->slice_type_raw);
  SYNTAX_REQUIRE_THAT(s, !idr || is_avc_intra_slice(header), kBadData, "is_avc_intra_slice(header)(%s) == true",
                      "false");
  header->nal_ref_idc = nalu.nal_ref_idc;
  s.Ue(FIELD(header->pic_parameter_set_id));
  SYNTAX_REQUIRE(s, header->pic_parameter_set_id, <, AVC_PIC_PARAMETER_SET_COUNT);

  // The PPS has to come first because it holds the id of the SPS. Nothing after this point can be
  // coded without both, since they decide which fields exist and how wide they are.
  const avc_pps* pps = NeedSet(s, "PPS", store.pps_array, header->pic_parameter_set_id, store.active.pps);
  if (!pps) return;
  const avc_sps* sps = NeedSet(s, "SPS", store.sps_array, pps->seq_parameter_set_id, store.active.sps);
  if (!sps) return;

  PictureIdentity(s, *sps, idr, header);
  PictureOrder(s, *sps, *pps, header);
  if (pps->redundant_pic_cnt_present_flag) s.Ue(FIELD(header->redundant_pic_cnt));
  ReferenceCounts(s, *pps, header);
  // Slice extension units stop here with kNotImplemented, after the fields above have been coded.
  if (!s.Ensure(nalu.nal_unit_type != AVC_NALU_SLICE_EXTENSION, kNotImplemented)) return;
  References(s, nalu, *sps, *pps, header);
  if (pps->entropy_coding_mode_flag && !is_avc_intra_slice(header)) {
    s.Ue(FIELD(header->cabac_init_idc));
    SYNTAX_REQUIRE(s, header->cabac_init_idc, <=, 2);
  }
  Quantisers(s, *pps, header);
  if (pps->deblocking_filter_control_present_flag) Deblocking(s, header);
  if (pps->HasChangingSliceGroups()) SliceGroupChangeCycle(s, *sps, *pps, header);
}

void cabac_alignment_one_bit_OP(CodecPass& s, const AvcPpsArray& pps_array, const avc_slice_header& header) {
  const avc_pps* pps = FindParameterSet(pps_array, header.pic_parameter_set_id);
  // Only CABAC slice data starts on a byte boundary, filled up with one bits; with CAVLC this
  // codes nothing.
  if (s.Ensure(pps != nullptr, kMissingParameterSet) && pps->entropy_coding_mode_flag) s.Align(0xFF);
}

Result avc_slice_header_read(BitstreamContext& context, avc_nalu* nalu, const avc_headers& store,
                             avc_slice_header* header) {
  *header = {};
  if (const Result result = slice_header_OP_READ(context, *nalu, store, header)) return result;
  // A byte that is only partly used counts as a whole one: 12 bytes and 3 bits give 13.
  nalu->slice_header_size = static_cast<uint64_t>(context.cursor - context.begin) + (context.bit_pos != 0);
  // Copied after the size is set, so that the header's copy has it, and before Derive, which takes
  // the unit type from this copy.
  header->nalu = *nalu;
  // Both lookups rely on the successful pass above, which returns early when either set is
  // missing.
  const avc_pps& pps = *store.pps_array[header->pic_parameter_set_id];
  Derive(*store.sps_array[pps.seq_parameter_set_id], pps, header);
  return header->valid ? kOk : kBadData;
}

}  // namespace bitstream
