/*
 * Codes the HEVC slice segment header and, in a read, moves the decoder state along with it.
 * hevc_slice_header_read takes a slice from the pool and runs hevc_slice_header_OP, which finds
 * the three parameter sets and passes on to SegmentSyntax::Run. Dependencies fix the order inside:
 * the reference fields feed StartPicture, which leaves in the state the count of reference
 * pictures that InterPrediction needs. A dependent segment codes its address and the tail of the
 * header, and takes the rest from the last independent segment, kept in the state.
 */
#include "bitstream/hevc/slice_header.h"

#include "bitstream/common/fixed_bits.h"
#include "bitstream/hevc/headers.h"

namespace bitstream {
namespace {

/// One pass over a slice segment header from behind its slice_pic_parameter_set_id. A read also keeps the decoding
/// state in step, since later fields depend on it.
struct SegmentSyntax {
  CodecPass& s;
  hevc_slice_header* const h;
  const hevc_sps* const sps;
  const hevc_pps* const pps;
  hevc_decoder_state& state;

  void Run();

 private:
  bool TwoVersionsOfCurrDecPic() const;
  void StartReading();
  void Address();
  void IndependentPart();
  void PictureOutput();
  void References();
  void ShortTermSet();
  void LongTermCounts();
  void LongTermEntries();
  void StartPicture();
  void ActiveReferences();
  void CollocatedPicture();
  void InterPrediction();
  void Quantisation();
  void LoopFilters();
  void EntryPoints();
  void Extension();
};

// A picture that may refer to itself does so before in-loop filtering. If sample adaptive offset
// or deblocking can change it, the unfiltered and the filtered version each take a place in the
// buffer. Deblocking counts as possible even when disabled, if a slice may override that.
bool SegmentSyntax::TwoVersionsOfCurrDecPic() const {
  return pps->pps_scc_extension.pps_curr_pic_ref_enabled_flag &&
         (sps->sample_adaptive_offset_enabled_flag || !pps->pps_deblocking_filter_disabled_flag ||
          pps->deblocking_filter_override_enabled_flag);
}

void SegmentSyntax::StartReading() {
  SYNTAX_REQUIRE_THAT(s, !TwoVersionsOfCurrDecPic() || sps->sps_max_dec_pic_buffering_minus1[h->nalu.TemporalId()] != 0,
                      kBadData, "TwoVersionsOfCurrDecPicFlag(%s) == false", "true");
  if (!s.ok()) return;
  // Needed before StartPicture decodes the order count. With 8 bits of slice_pic_order_cnt_lsb,
  // MaxPicOrderCntLsb is 256, and a sps_max_dec_pic_buffering_minus1 of 4 gives a dpb_size of 5.
  state.HighestTid = sps->sps_max_sub_layers_minus1;
  state.dpb_size = sps->sps_max_dec_pic_buffering_minus1[state.HighestTid] + 1;
  state.MaxPicOrderCntLsb = 1U << sps->PocLsbBits();
}

void SegmentSyntax::Address() {
  if (pps->dependent_slice_segments_enabled_flag) s.Bits(1, FIELD(h->dependent_slice_segment_flag));
  // A picture of 510 coding tree blocks has 9-bit addresses, which reach 511, hence the check that
  // follows.
  s.Bits(hevc_ceil_log2(sps->PicSizeInCtbsY), FIELD(h->slice_segment_address));
  SYNTAX_REQUIRE(s, h->slice_segment_address, <, sps->PicSizeInCtbsY);
}

void SegmentSyntax::PictureOutput() {
  if (pps->output_flag_present_flag) {
    s.Bits(1, FIELD(h->pic_output_flag));
  } else {
    h->pic_output_flag = 1;
  }
  if (hevc_picture* picture = s.checking() ? state.current_picture : nullptr) {
    picture->TwoVersionsOfCurrDecPicFlag = TwoVersionsOfCurrDecPic();
    // RASL pictures may refer to pictures before their random access point. Where decoding started
    // at that point those are missing, so the picture is held back whatever the header says.
    picture->PicOutputFlag = h->pic_output_flag && !(h->nalu.IsRasl() && picture->NoRaslOutputFlag);
  }
}

void SegmentSyntax::ShortTermSet() {
  s.Bits(1, FIELD(h->short_term_ref_pic_set_sps_flag));
  if (!h->short_term_ref_pic_set_sps_flag) {
    return st_ref_pic_set_OP(s, &h->st_rps, sps, sps->num_short_term_ref_pic_sets);
  }
  // With a single set there is nothing to choose and the index takes no bits. Five sets take 3
  // bits.
  if (sps->num_short_term_ref_pic_sets > 1) {
    s.Bits(hevc_ceil_log2(sps->num_short_term_ref_pic_sets), FIELD(h->short_term_ref_pic_set_idx));
  }
  if (s.Ensure(h->short_term_ref_pic_set_idx < sps->st_ref_pic_set.size())) {
    h->st_rps = sps->st_ref_pic_set[h->short_term_ref_pic_set_idx];
  }
}

void SegmentSyntax::LongTermCounts() {
  if (sps->num_long_term_ref_pics_sps > 0) {
    s.Ue(FIELD(h->num_long_term_sps));
    SYNTAX_REQUIRE_RANGE(s, h->num_long_term_sps, 0, sps->num_long_term_ref_pics_sps);
  }
  s.Ue(FIELD(h->num_long_term_pics));
  // The places left for long-term pictures coded in the slice. With a limit of 4, two short-term
  // pictures and one long-term picture from the sequence parameter set, one more fits. Signed
  // arithmetic lets an overfull set give a negative room, which even a num_long_term_pics of 0
  // fails.
  const int64_t room = int64_t{sps->sps_max_dec_pic_buffering_minus1[h->nalu.TemporalId()]} - h->st_rps.NumDeltaPocs -
                       h->num_long_term_sps - TwoVersionsOfCurrDecPic();
  SYNTAX_REQUIRE_THAT(s, h->nalu.nuh_layer_id != 0 || h->num_long_term_pics <= room, kBadData,
                      "h->num_long_term_pics(%d) <= (int)sps->sps_max_dec_pic_buffering_minus1[TemporalId] - "
                      "h->st_rps.NumNegativePics - h->st_rps.NumPositivePics - (int)h->num_long_term_sps - "
                      "(int)TwoVersionsOfCurrDecPicFlag(%d)",
                      static_cast<int>(h->num_long_term_pics), static_cast<int>(room));
  SYNTAX_REQUIRE_RANGE(s, h->num_long_term_sps + h->num_long_term_pics, 0, 32);
  SYNTAX_REQUIRE_RANGE(s, h->num_long_term_pics, 0, 32);  // The sum may have wrapped.
}

void SegmentSyntax::LongTermEntries() {
  // Entries picked from the sequence parameter set come first. With num_long_term_sps of 1 and
  // num_long_term_pics of 2, entry 0 has an index, or no bits if there is one candidate, and
  // entries 1 and 2 have their own low bits.
  for (size_t i : s.Each(uint64_t{h->num_long_term_sps} + h->num_long_term_pics, h->lt_idx_sps)) {
    if (i >= h->num_long_term_sps) {
      s.Bits(sps->PocLsbBits(), FIELD(h->poc_lsb_lt[i]));
      s.Bits(1, FIELD(h->used_by_curr_pic_lt_flag[i]));
    } else if (sps->num_long_term_ref_pics_sps > 1) {
      s.Bits(hevc_ceil_log2(sps->num_long_term_ref_pics_sps), FIELD(h->lt_idx_sps[i]));
    }
    s.Bits(1, FIELD(h->delta_poc_msb_present_flag[i]));
    if (h->delta_poc_msb_present_flag[i]) s.Ue(FIELD(h->delta_poc_msb_cycle_lt[i]));
  }
}

void SegmentSyntax::References() {
  s.Bits(sps->PocLsbBits(), FIELD(h->slice_pic_order_cnt_lsb));
  // Has to come before LongTermCounts, which subtracts NumDeltaPocs of the chosen set.
  ShortTermSet();
  if (sps->long_term_ref_pics_present_flag) {
    LongTermCounts();
    LongTermEntries();
  }
  if (sps->sps_temporal_mvp_enabled_flag) s.Bits(1, FIELD(h->slice_temporal_mvp_enabled_flag));
}

void SegmentSyntax::StartPicture() {
  hevc_poc_decode(state, *h);
  // An IDR picture refers to nothing before it, so what earlier pictures left is cleared instead
  // of a set being decoded.
  if (h->nalu.IsIdr()) {
    hevc_rps_state_reset(state);
    hevc_ref_pic_lists_reset(state);
    return;
  }
  s.Fail(hevc_rps_decode(state, *h));
  if (!state.current_picture) return;
  // Decoding may start at these pictures, so references from before them can be missing and are
  // generated.
  if (h->nalu.IsBla() || (h->nalu.nal_unit_type == HEVC_NALU_CRA && state.current_picture->NoRaslOutputFlag)) {
    hevc_rps_generate_missing(state, *h);
  }
}

void SegmentSyntax::ActiveReferences() {
  s.Bits(1, FIELD(h->num_ref_idx_active_override_flag));
  if (!h->num_ref_idx_active_override_flag) {
    h->num_ref_idx_l0_active_minus1 = pps->num_ref_idx_l0_default_active_minus1;
    if (h->IsB()) h->num_ref_idx_l1_active_minus1 = pps->num_ref_idx_l1_default_active_minus1;
    return;
  }
  s.Ue(FIELD(h->num_ref_idx_l0_active_minus1));
  SYNTAX_REQUIRE_RANGE(s, h->num_ref_idx_l0_active_minus1, 0, 14);
  if (h->IsB()) s.Ue(FIELD(h->num_ref_idx_l1_active_minus1));
  SYNTAX_REQUIRE_RANGE(s, h->num_ref_idx_l1_active_minus1, 0, 14);
}

void SegmentSyntax::CollocatedPicture() {
  if (h->IsB()) {
    s.Bits(1, FIELD(h->collocated_from_l0_flag));
  } else {
    h->collocated_from_l0_flag = 1;
  }
  const uint64_t active_references = h->ActiveReferences(h->collocated_from_l0_flag);
  if (active_references > 1) s.Ue(FIELD(h->collocated_ref_idx));
  // With one active reference the index is not coded and has to be 0. With three it may go up to
  // 2.
  SYNTAX_REQUIRE(s, h->collocated_ref_idx, <, active_references);
}

void SegmentSyntax::InterPrediction() {
  constexpr uint8_t kResolutionPerSlice = 2;
  ActiveReferences();
  // NumPicTotalCurr comes from the state, where StartPicture left it for the later slices of the
  // picture too. With a single picture there is no order to change.
  if (pps->lists_modification_present_flag && state.rps.NumPicTotalCurr > 1) {
    ref_pic_lists_modification_OP(s, h, state.rps.NumPicTotalCurr);
  }
  // Has to wait for the active counts and the list modification, both of which shape the lists.
  if (s.checking()) hevc_ref_pic_lists_build(state, *h);
  if (h->IsB()) s.Bits(1, FIELD(h->mvd_l1_zero_flag));
  if (pps->cabac_init_present_flag) s.Bits(1, FIELD(h->cabac_init_flag));
  if (h->slice_temporal_mvp_enabled_flag) CollocatedPicture();
  if (h->IsB() ? pps->weighted_bipred_flag : pps->weighted_pred_flag) {
    hevc_pred_weight_table_OP(s, h, sps->ChromaArrayType);
  }
  s.Ue(FIELD(h->five_minus_max_num_merge_cand));
  // A control value of 2 leaves the choice to the slice. Values 0 and 1 fix it for the sequence,
  // and their low bit is the flag itself.
  const uint8_t resolution_control = sps->sps_scc_extension.motion_vector_resolution_control_idc;
  if (resolution_control == kResolutionPerSlice) {
    s.Bits(1, FIELD(h->use_integer_mv_flag));
  } else {
    h->use_integer_mv_flag = resolution_control & 1;
  }
}

// Offsets that the picture parameter set leaves out are not touched, so they keep the value they
// had before the pass.
void SegmentSyntax::Quantisation() {
  s.Se(FIELD(h->slice_qp_delta));
  if (pps->pps_slice_chroma_qp_offsets_present_flag) {
    s.Se(FIELD(h->slice_cb_qp_offset));
    s.Se(FIELD(h->slice_cr_qp_offset));
  }
  if (pps->pps_scc_extension.pps_slice_act_qp_offsets_present_flag) {
    s.Se(FIELD(h->slice_act_y_qp_offset));
    s.Se(FIELD(h->slice_act_cb_qp_offset));
    s.Se(FIELD(h->slice_act_cr_qp_offset));
  }
  if (pps->pps_range_extension.chroma_qp_offset_list_enabled_flag)
    s.Bits(1, FIELD(h->cu_chroma_qp_offset_enabled_flag));
}

void SegmentSyntax::LoopFilters() {
  if (pps->deblocking_filter_override_enabled_flag) s.Bits(1, FIELD(h->deblocking_filter_override_flag));
  if (h->deblocking_filter_override_flag) {
    s.Bits(1, FIELD(h->slice_deblocking_filter_disabled_flag));
    if (!h->slice_deblocking_filter_disabled_flag) {
      s.Se(FIELD(h->slice_beta_offset_div2));
      s.Se(FIELD(h->slice_tc_offset_div2));
    }
  } else {
    h->slice_deblocking_filter_disabled_flag = pps->pps_deblocking_filter_disabled_flag;
    h->slice_beta_offset_div2 = pps->pps_beta_offset_div2;
    h->slice_tc_offset_div2 = pps->pps_tc_offset_div2;
  }
  // The flag matters only where a filter runs. With both sample adaptive offset flags 0 and
  // deblocking disabled, it is not coded and takes the value of the picture parameter set.
  const bool filtered = h->slice_sao_luma_flag || h->slice_sao_chroma_flag || !h->slice_deblocking_filter_disabled_flag;
  if (pps->pps_loop_filter_across_slices_enabled_flag && filtered) {
    s.Bits(1, FIELD(h->slice_loop_filter_across_slices_enabled_flag));
  } else {
    h->slice_loop_filter_across_slices_enabled_flag = pps->pps_loop_filter_across_slices_enabled_flag;
  }
}

void SegmentSyntax::IndependentPart() {
  s.Reserved(pps->num_extra_slice_header_bits, 0);
  s.Ue(FIELD(h->slice_type));
  PictureOutput();
  if (sps->separate_colour_plane_flag) s.Bits(2, FIELD(h->colour_plane_id));
  // An IDR picture codes neither an order count nor reference sets. For others they have to be
  // read before StartPicture uses them.
  if (!h->nalu.IsIdr()) References();
  // Any slice of an IDR picture resets the state, so that the loss of its first does no harm.
  if (s.checking() && (h->first_slice_segment_in_pic_flag || h->nalu.IsIdr())) StartPicture();
  if (sps->sample_adaptive_offset_enabled_flag) {
    s.Bits(1, FIELD(h->slice_sao_luma_flag));
    if (sps->ChromaArrayType != 0) s.Bits(1, FIELD(h->slice_sao_chroma_flag));
  }
  if (h->IsPredicted()) InterPrediction();
  Quantisation();
  LoopFilters();
}

void SegmentSyntax::EntryPoints() {
  s.Ue(FIELD(h->num_entry_point_offsets));
  // A bound of its own, since at one bit each the offsets of a large unit would take 32 times its size.
  SYNTAX_REQUIRE(s, h->num_entry_point_offsets, <, sps->PicSizeInCtbsY);
  // A measurement or a write goes by the count, not by the length of the vector: missing offsets
  // become 0 and surplus ones are dropped. A read leaves the sizing to Each.
  if (!s.reading()) h->entry_point_offset_minus1.resize(h->num_entry_point_offsets);
  if (h->num_entry_point_offsets == 0) return;
  s.Ue(FIELD(h->offset_len_minus1));
  SYNTAX_REQUIRE_RANGE(s, h->offset_len_minus1, 0, 31);
  const unsigned bits = h->offset_len_minus1 + 1;
  for (size_t i : s.Each(h->num_entry_point_offsets, h->entry_point_offset_minus1, bits)) {
    s.Bits(bits, FIELD(h->entry_point_offset_minus1[i]));
  }
}

void SegmentSyntax::Extension() {
  s.Ue(FIELD(h->slice_segment_header_extension_length));
  SYNTAX_REQUIRE_RANGE(s, h->slice_segment_header_extension_length, 0, 256);
  if (!s.reading()) h->slice_segment_header_extension_data_byte.resize(h->slice_segment_header_extension_length);
  for (size_t i : s.Each(h->slice_segment_header_extension_length, h->slice_segment_header_extension_data_byte, 8)) {
    s.Bits(8, FIELD(h->slice_segment_header_extension_data_byte[i]));
  }
}

void SegmentSyntax::Run() {
  if (s.reading()) StartReading();
  // The first segment of a picture starts at its first block and cannot be dependent, so neither
  // field is coded for it.
  if (!h->first_slice_segment_in_pic_flag) Address();
  if (!h->dependent_slice_segment_flag) {
    IndependentPart();
    if (s.checking() && pps->dependent_slice_segments_enabled_flag) state.independent_slice = *h;
  } else if (s.checking()) {
    // Replaces the hevc_slice_fields part alone, so the rest of the header stays as it was read
    // for this segment.
    static_cast<hevc_slice_fields&>(*h) = state.independent_slice;
  }
  if (pps->tiles_enabled_flag || pps->entropy_coding_sync_enabled_flag) EntryPoints();
  if (pps->slice_segment_header_extension_present_flag) Extension();
  byte_alignment_OP(s);
}

}  // namespace

// The 1 bit is coded even at a byte boundary, so the header grows by 1 to 8 bits.
void byte_alignment_OP(CodecPass& s) {
  const CodecPass::Scope scope(s, __func__);
  ClosingBits(s, "alignment_bit_equal_to_one", "alignment_bit_equal_to_zero", kBadData);
}

void hevc_slice_header_OP(CodecPass& s, hevc_headers& store) {
  const CodecPass::Scope scope(s, __func__);
  hevc_headers::Active& active = store.active;
  hevc_slice_header* h = active.current_slice;
  if (!s.Ensure(h != nullptr, kNullArgument)) return;
  s.Bits(1, FIELD(h->first_slice_segment_in_pic_flag));
  if (h->nalu.IsIrap()) s.Bits(1, FIELD(h->no_output_of_prior_pics_flag));
  s.Ue(FIELD(h->slice_pic_parameter_set_id));
  SYNTAX_REQUIRE(s, h->slice_pic_parameter_set_id, <, HEVC_PIC_PARAMETER_SET_COUNT);

  hevc_pps* pps = NeedSet(s, "PPS", store.pps_array, h->slice_pic_parameter_set_id, active.pps);
  hevc_sps* sps = pps ? NeedSet(s, "SPS", store.sps_array, pps->pps_seq_parameter_set_id, active.sps) : nullptr;
  hevc_vps* vps = sps ? NeedSet(s, "VPS", store.vps_array, sps->sps_video_parameter_set_id, active.vps) : nullptr;
  if (!vps) return;
  // Done once all three sets are found, so that a missing one leaves these pointers as they were.
  if (s.reading()) {
    active.pps = pps;
    active.sps = sps;
    active.vps = vps;
  }
  SegmentSyntax{s, h, sps, pps, active}.Run();
}

Result hevc_slice_header_read(BitstreamContext& context, hevc_nalu* nalu, hevc_headers& store) {
  hevc_headers::Active& active = store.active;
  // The first segment of a picture starts the pool over, so slices of the picture before must no
  // longer be in use.
  if (nalu->first_slice_segment_in_pic_flag) store.slice_pool.used = 0;
  hevc_slice_header* slice = active.current_slice = hevc_slice_pool_acquire(store.slice_pool);
  if (slice) {
    hevc_slice_reset(slice);
    slice->nalu = *nalu;
  }
  if (const Result result = slice ? hevc_slice_header_OP_READ(context, store) : kOutOfMemory) {
    // One bad segment header costs the whole current picture, not just the slice. The exchange
    // clears both pointers, so the state does not keep pointing at what went back to the pools.
    hevc_slice_pool_release(store.slice_pool, std::exchange(active.current_slice, nullptr));
    hevc_picture_pool_release(store.picture_pool, std::exchange(active.current_picture, nullptr));
    return result;
  }
  nalu->slice_header_size = static_cast<uint64_t>(context.cursor - context.begin);
  nalu->slice_type = slice->nalu.slice_type = slice->slice_type;
  // Comes after the pass, which has built the reference lists and read collocated_ref_idx.
  if (slice->IsPredicted()) hevc_collocated_pic_select(active, *slice);
  return kOk;
}

}  // namespace bitstream
