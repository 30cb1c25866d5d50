// The parts of a slice header that order, weight and mark reference pictures (H.264 7.3.3.1 to 7.3.3.3).
#include "bitstream/avc/slice_header.h"

namespace bitstream {
namespace {

/// modification_of_pic_nums_idc (Table 7-7).
enum Modification : uint32_t { kSubtract, kAdd, kLongTerm, kEndOfModifications };

/// memory_management_control_operation (Table 7-9).
enum Marking : uint32_t {
  // The enumerators are compared with the coded number, so their order must not change. Counting
  // from 0 makes kDropAll 5 and kCurrentToLongTerm 6, the numbers in has_mmco5 and has_mmco6.
  kEndOfMarking,
  kDropShortTerm,
  kDropLongTerm,
  kShortToLongTerm,
  kLimitLongTerm,
  kDropAll,
  kCurrentToLongTerm,
};

void Modifications(CodecPass& s, avc_ref_pic_list_modification* lists, AvcReferenceList list) {
  auto& modification_of_pic_nums_idc = lists->modification_of_pic_nums_idc[list];
  // Up to num_ref_idx_lX_active_minus1 + 1 modifications (H.264 7.4.3.1), 32 in a field, and the entry that ends
  // them.
  for (size_t i = 0;; ++i) {
    SYNTAX_REQUIRE(s, i, <, (33));
    // The loop has no bound of its own. This stops a list without an end entry before it runs past
    // the array, which has room for 32 modifications and the end.
    if (!s.Ensure(i < modification_of_pic_nums_idc.size())) return;
    s.Ue(FIELD(modification_of_pic_nums_idc[i]));
    // The first entry may not be the end marker, since a list flagged as modified has at least one
    // modification; from the second entry on, 3 is allowed.
    if (list == AVC_LIST0) SYNTAX_REQUIRE(s, modification_of_pic_nums_idc[i], <=, (i ? 3 : 2));
    if (list == AVC_LIST1) SYNTAX_REQUIRE(s, modification_of_pic_nums_idc[i], <=, i ? 3 : 2);
    if (modification_of_pic_nums_idc[i] == kEndOfModifications) return;
    // Covers kSubtract and kAdd, 0 and 1, which share the difference operand; kLongTerm has its
    // own.
    if (modification_of_pic_nums_idc[i] <= kAdd) s.Ue(FIELD(lists->abs_diff_pic_num_minus1[list][i]));
    if (modification_of_pic_nums_idc[i] == kLongTerm) s.Ue(FIELD(lists->long_term_pic_num[list][i]));
  }
}

void Weights(CodecPass& s, avc_pred_weight_table* table, AvcReferenceList list, uint32_t last, bool has_chroma) {
  // Codes one signed value and checks that it fits 8 bits. `name` and `subscripts` only serve the
  // message, which shows the subscripts as text, not as numbers.
  const auto weight = [&](const char* name, const char* subscripts, int32_t& value) {
    s.Se(name, value);
    // The pass logs under its scope, pred_weight_table_OP, not under __func__.
    SYNTAX_REQUIRE_THAT(s, InRange(value, INT8_MIN, INT8_MAX), kBadData,  // NOLINT(bugprone-lambda-function-name)
                        "table->%s[AVC_LIST%d]%s(%d) not in range [-128(%d), 127(%d)]", name, list, subscripts, value,
                        INT8_MIN, INT8_MAX);
  };
  // `last` is a count minus 1, so 0 still codes one entry. Luma and chroma have separate flags,
  // and an entry may carry either, both or neither.
  for (size_t i : s.Each(last + 1, table->luma_weight_flag[list])) {
    s.Bits(1, FIELD(table->luma_weight_flag[list][i]));
    if (table->luma_weight_flag[list][i]) {
      weight("luma_weight", "[i]", table->luma_weight[list][i]);
      weight("luma_offset", "[i]", table->luma_offset[list][i]);
    }
    if (!has_chroma) continue;
    s.Bits(1, FIELD(table->chroma_weight_flag[list][i]));
    if (!table->chroma_weight_flag[list][i]) continue;
    // Weight and offset alternate within each component, so Cb is complete before Cr starts.
    for (size_t j = 0; j < 2; ++j) {
      weight("chroma_weight", "[i][j]", table->chroma_weight[list][i][j]);
      weight("chroma_offset", "[i][j]", table->chroma_offset[list][i][j]);
    }
  }
}

}  // namespace

void ref_pic_list_modification_OP(CodecPass& s, avc_ref_pic_list_modification* lists, uint32_t slice_type) {
  const CodecPass::Scope scope(s, __func__);
  // Lets a caller pass the raw slice type as well as the reduced one, as both forms of a type
  // leave the same remainder.
  slice_type %= AVC_SLICE_TOTAL;
  if (slice_type == AVC_SLICE_I || slice_type == AVC_SLICE_SI) return;
  s.Bits(1, FIELD(lists->ref_pic_list_modification_flag_l0));
  if (lists->ref_pic_list_modification_flag_l0) Modifications(s, lists, AVC_LIST0);
  // P and SP slices have only list 0.
  if (slice_type != AVC_SLICE_B) return;
  s.Bits(1, FIELD(lists->ref_pic_list_modification_flag_l1));
  if (lists->ref_pic_list_modification_flag_l1) Modifications(s, lists, AVC_LIST1);
}

void pred_weight_table_OP(CodecPass& s, avc_slice_header* header, uint32_t ChromaArrayType) {
  const CodecPass::Scope scope(s, __func__);
  avc_pred_weight_table* table = &header->pred_weight_table;
  const bool has_chroma = ChromaArrayType != 0;
  s.Ue(FIELD(table->luma_log2_weight_denom));
  SYNTAX_REQUIRE(s, table->luma_log2_weight_denom, <=, 7);
  if (has_chroma) {
    s.Ue(FIELD(table->chroma_log2_weight_denom));
    SYNTAX_REQUIRE(s, table->chroma_log2_weight_denom, <=, 7);
  }
  // Takes the counts from the header, so ReferenceCounts must have stored them before this runs.
  Weights(s, table, AVC_LIST0, header->num_ref_idx_l0_active_minus1, has_chroma);
  if (header->slice_type % AVC_SLICE_TOTAL == AVC_SLICE_B) {
    Weights(s, table, AVC_LIST1, header->num_ref_idx_l1_active_minus1, has_chroma);
  }
}

void dec_ref_pic_marking_OP(CodecPass& s, avc_dec_ref_pic_marking* pmarking, bool IdrPicFlag) {
  // An IDR picture drops all earlier references anyway, so it codes two flags and no list of
  // operations.
  if (IdrPicFlag) {
    s.Bits(1, FIELD(pmarking->no_output_of_prior_pics_flag));
    s.Bits(1, FIELD(pmarking->long_term_reference_flag));
    return;
  }
  s.Bits(1, FIELD(pmarking->adaptive_ref_pic_marking_mode_flag));
  // A flag of 0 selects sliding window marking, which needs no operands.
  if (!pmarking->adaptive_ref_pic_marking_mode_flag) return;
  for (size_t i = 0;; ++i) {
    SYNTAX_REQUIRE(s, i, <, (sizeof(pmarking->operations) / sizeof(pmarking->operations[0])));
    // Ends a list that has no terminating 0 within 33 entries, before the pointer below would
    // leave the array.
    if (!s.Ensure(i < pmarking->operations.size())) return;
    avc_dec_ref_pic_marking::Operation* o = &pmarking->operations[i];
    s.Ue(FIELD(o->memory_management_control_operation));
    SYNTAX_REQUIRE(s, o->memory_management_control_operation, <=, 6);
    const uint32_t marking = o->memory_management_control_operation;
    if (marking == kEndOfMarking) return;
    // The order of these tests is the order of the operands. Operation 3 codes
    // difference_of_pic_nums_minus1 and then long_term_frame_idx; operation 5 has no operand.
    if (marking == kDropShortTerm || marking == kShortToLongTerm) s.Ue(FIELD(o->difference_of_pic_nums_minus1));
    if (marking == kDropLongTerm) s.Ue(FIELD(o->long_term_pic_num));
    if (marking == kShortToLongTerm || marking == kCurrentToLongTerm) s.Ue(FIELD(o->long_term_frame_idx));
    if (marking == kLimitLongTerm) s.Ue(FIELD(o->max_long_term_frame_idx_plus1));
    // These two flags are set but never cleared here. They start from the zeros of a fresh
    // structure, which avc_slice_header_read restores before its pass.
    if (marking == kDropAll) pmarking->has_mmco5 = 1;
    if (marking == kCurrentToLongTerm) pmarking->has_mmco6 = 1;
  }
}

}  // namespace bitstream
