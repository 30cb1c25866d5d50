/*
 * Reads an H.264 slice header from a start code, a bare NAL unit or an open bit reader. The full
 * path runs ParseOpening, then ParsePictureIdentity, then the reference counts, and needs both
 * parameter sets; the short path stops after ParseOpening, so that a caller can learn which PPS to
 * look up. ParseHeader leaves the reader at the next syntax element, and the three optional
 * readers carry on from there in bitstream order: list modification, weight table, reference
 * marking. They depend on the slice type, NAL type and reference counts that the header stored.
 */
#include "spl/h264/slice.h"

#include "logging/parser_log.h"
#include "spl/h264/annex_b.h"

namespace SPL_H264 {
namespace {

// Indexed by the coded slice_type, 0 to 9, and its size is the range limit in ParseOpening. Types
// 5 to 9 repeat 0 to 4, and the underscore keeps them apart in the log.
constexpr std::array kSliceTypeNames = {"sliceP",  "sliceB",  "sliceI",  "sliceSP",  "sliceSI",
                                        "slice_P", "slice_B", "slice_I", "slice_SP", "slice_SI"};

// Guards loops whose length the data decides, so that damaged data without an end code cannot keep
// them running.
bool CanReadLoopStep(const SPL::BitstreamReader& reader) { return !reader.HasError() && reader.GetBytesLeft() >= 4; }

void SkipCodes(SPL::BitstreamReader& reader, int count) {
  while (count-- > 0) reader.ReadUE();
}

bool SkipWeights(SPL::BitstreamReader& reader, uint32_t num_ref_idx_active_minus1) {
  // The counter has 64 bits because a 32-bit one could never exceed a coded 4294967295. A value of
  // 0 still means one entry.
  for (uint64_t i = 0; i <= num_ref_idx_active_minus1; ++i) {
    if (!CanReadLoopStep(reader)) return false;
    if (reader.ReadBit()) SkipCodes(reader, 2);  // luma weight and offset
    if (reader.ReadBit()) SkipCodes(reader, 4);  // those of Cb and Cr
  }
  return true;
}

}  // namespace

bool H264HdrSlice::Parse(const uint8_t* data, uint32_t size, const H264HdrSeqParSet& sps,
                         const H264HdrPictParSet& pps) {
  return ParseUnit(*this, kNalUnspecified, data, size, sps, pps);
}

bool H264HdrSlice::ParseNal(const uint8_t* nal, uint32_t size, const H264HdrSeqParSet& sps,
                            const H264HdrPictParSet& pps) {
  // The header byte goes first, since HasSliceNalType tests nal_unit_type. The parameter sets must
  // be valid because they decide the width and presence of fields.
  if (!ParseHeaderByte(nal, size) || !HasSliceNalType() || !sps.IsValid() || !pps.IsValid()) return false;
  SPL::BitstreamReader reader = RbspReader(nal + 1, size - 1);
  return ParseHeader(reader, sps, pps);
}

bool H264HdrSlice::ParseShort(const uint8_t* data, uint32_t size) {
  Reset();
  // IsSliceStart must run first: start_code_length is known only once the start code has been
  // parsed.
  return IsSliceStart(data, size) && ParseNalShort(data + start_code_length, size - start_code_length);
}

bool H264HdrSlice::ParseNalShort(const uint8_t* nal, uint32_t size) {
  if (!ParseHeaderByte(nal, size) || !HasSliceNalType()) return false;
  SPL::BitstreamReader reader = RbspReader(nal + 1, size - 1);
  return ParseOpening(reader);
}

bool H264HdrSlice::IsSliceStart(const uint8_t* data, uint32_t size) {
  // More than a query: it parses the start code into this object before it tests the type.
  return ParseStartCode(data, size) && HasSliceNalType();
}

void H264HdrSlice::CopySpsFields(const H264HdrSeqParSet& sps) {
  // Copies just the base part that the SPS and the slice share, so that later picture order work
  // needs no SPS at hand.
  static_cast<H264OrderParameters&>(*this) = sps;
  frame_duration = sps.GetFrameDuration();
}

bool H264HdrSlice::ParseHeader(SPL::BitstreamReader& reader, const H264HdrSeqParSet& sps,
                               const H264HdrPictParSet& pps) {
  if (!ParseOpening(reader)) return false;
  colour_plane_id = sps.separate_colour_plane_flag ? reader.ReadBits(2) : 0;
  // Also copies the SPS fields that give the widths of frame_num and pic_order_cnt_lsb, so it
  // cannot move behind their use.
  ParsePictureIdentity(reader, sps, pps);
  if (pps.redundant_pic_cnt_present_flag) redundant_pic_cnt = reader.ReadUE();
  if (IsBSlice()) direct_spatial_mv_pred_flag = reader.ReadBit();

  num_ref_idx_l0_active_minus1 = pps.num_ref_idx_l0_default_active_minus1;
  if (IsIntraSlice()) return SetValid();
  num_ref_idx_active_override_flag = reader.ReadBit();
  if (num_ref_idx_active_override_flag) {
    num_ref_idx_l0_active_minus1 = reader.ReadUE();
    if (IsBSlice()) num_ref_idx_l1_active_minus1 = reader.ReadUE();
  }
  return SetValid();
}

bool H264HdrSlice::ParseOpening(SPL::BitstreamReader& reader) {
  first_mb_in_slice = reader.ReadUE();
  // Kept in 32 bits for the range check: 256 cut to 8 bits would become 0 and pass as a P slice.
  const uint32_t coded_type = reader.ReadUE();
  slice_type = static_cast<uint8_t>(coded_type);
  pic_parameter_set_id = reader.ReadUE();
  // The check comes last, so pic_parameter_set_id is stored even when the result is false.
  return coded_type < kSliceTypeNames.size();
}

void H264HdrSlice::ParsePictureIdentity(SPL::BitstreamReader& reader, const H264HdrSeqParSet& sps,
                                        const H264HdrPictParSet& pps) {
  CopySpsFields(sps);
  bottom_field_pic_order_in_frame_present_flag = pps.bottom_field_pic_order_in_frame_present_flag;

  // The SPS stores the width less 4: 0 gives 4 bits, and the largest value the SPS parser keeps,
  // 28, gives 32.
  frame_num = reader.ReadBits(log2_max_frame_num_minus4 + 4);
  // This flag and the next two fields are set to 0 when absent, so a reused object keeps none from
  // an earlier slice.
  field_pic_flag = sps.frame_mbs_only_flag ? 0 : reader.ReadBit();
  bottom_field_flag = field_pic_flag ? reader.ReadBit() : 0;
  idr_pic_id = IsIDR() ? reader.ReadUE() : 0;

  // A single field has no second field to give an offset for, so the bottom delta is coded for
  // frames only.
  const bool has_bottom_delta = bottom_field_pic_order_in_frame_present_flag && !field_pic_flag;
  // Type 2 codes nothing here, as its order follows from frame_num.
  if (pic_order_cnt_type == 0) {
    pic_order_cnt_lsb = reader.ReadBits(log2_max_pic_order_cnt_lsb_minus4 + 4);
    delta_pic_order_cnt_bottom = has_bottom_delta ? reader.ReadSE() : 0;
  } else if (pic_order_cnt_type == 1) {
    const bool has_deltas = !delta_pic_order_always_zero_flag;
    delta_pic_order_cnt[0] = has_deltas ? reader.ReadSE() : 0;
    delta_pic_order_cnt[1] = has_deltas && has_bottom_delta ? reader.ReadSE() : 0;
  }
}

bool H264HdrSlice::ParseRefPicListModification(SPL::BitstreamReader& reader) {
  if (IsIntraSlice()) return true;
  return ParseListModifications(reader, ref_pic_list_modification_flag_l0) &&
         (!IsBSlice() || ParseListModifications(reader, ref_pic_list_modification_flag_l1));
}

bool H264HdrSlice::ParseListModifications(SPL::BitstreamReader& reader, uint8_t& modification_flag) {
  constexpr uint32_t kLongTerm = 2;
  constexpr uint32_t kEndOfList = 3;
  modification_flag = reader.ReadBit();
  if (!modification_flag) return true;
  // The codes 0, 7, 3 store 7 as abs_diff_pic_num_minus1 and then end the list. Success always
  // leaves modification_of_pic_nums_idc at 3.
  while (CanReadLoopStep(reader)) {
    modification_of_pic_nums_idc = reader.ReadUE();
    if (modification_of_pic_nums_idc == kEndOfList) return true;
    if (modification_of_pic_nums_idc < kLongTerm) abs_diff_pic_num_minus1 = reader.ReadUE();
    if (modification_of_pic_nums_idc == kLongTerm) long_term_pic_num = reader.ReadUE();
  }
  return false;
}

bool H264HdrSlice::ParsePredWeightTable(SPL::BitstreamReader& reader) {
  luma_log2_weight_denom = reader.ReadUE();
  chroma_log2_weight_denom = reader.ReadUE();
  // Needs the reference counts from ParseHeader of the same slice. Whether a slice has a weight
  // table is not checked here, so the caller has to know.
  return SkipWeights(reader, num_ref_idx_l0_active_minus1) &&
         (!IsBSlice() || SkipWeights(reader, num_ref_idx_l1_active_minus1));
}

bool H264HdrSlice::ParseDecRefPicMarking(SPL::BitstreamReader& reader) {
  // IDR pictures carry two flags in place of the list of operations.
  if (IsIDR()) {
    no_output_of_prior_pics_flag = reader.ReadBit();
    long_term_reference_flag = reader.ReadBit();
    return true;
  }
  adaptive_ref_pic_marking_mode_flag = reader.ReadBit();
  if (!adaptive_ref_pic_marking_mode_flag) return true;

  // By memory_management_control_operation (7.3.3.3).
  constexpr std::array<uint8_t, 7> kArgumentCounts = {0, 1, 1, 2, 1, 0, 1};
  while (CanReadLoopStep(reader)) {
    const uint32_t operation = reader.ReadUE();
    if (operation == 0) return true;
    // The arguments are skipped to reach the next operation: 3, 5, 2, 0 is one operation 3 with
    // two arguments, then the end.
    if (operation < kArgumentCounts.size()) SkipCodes(reader, kArgumentCounts[operation]);
  }
  return false;
}

void H264HdrSlice::Print() const {
  // ParseOpening stores slice_type before it rejects it, so the index has to be checked again
  // here.
  if (slice_type >= kSliceTypeNames.size()) return;
  PARSER_TRACE(L"%s (%d), frame_num %d, pic_order_cnt_lsb %d", kSliceTypeNames[slice_type], slice_type, frame_num,
               pic_order_cnt_lsb);
}

}  // namespace SPL_H264
