// The structures of a slice segment header that have an entry for each position of its reference picture lists.
#include "bitstream/hevc/slice_header.h"

namespace bitstream {
namespace {

// Takes the flag of one list and, if it is set, an index for each active position. With the flag
// clear it returns early and the entries keep what they held.
void ListModification(CodecPass& s, hevc_slice_header* h, bool l0, int32_t NumPicTotalCurr) {
  s.Bits(1, EITHER_FIELD(l0, h->ref_pic_list_modification_flag_l0, h->ref_pic_list_modification_flag_l1));
  if (!(l0 ? h->ref_pic_list_modification_flag_l0 : h->ref_pic_list_modification_flag_l1)) return;
  const auto& list_entry = l0 ? h->list_entry_l0 : h->list_entry_l1;
  for (size_t i : s.Each(h->ActiveReferences(l0), list_entry)) {
    // An index gets just enough bits for `NumPicTotalCurr` candidates: 5 of them need 3 bits.
    // Those bits can also hold 5 to 7, hence the check behind it.
    s.Bits(hevc_ceil_log2(NumPicTotalCurr), EITHER_FIELD(l0, h->list_entry_l0[i], h->list_entry_l1[i]));
    SYNTAX_REQUIRE(s, list_entry[i], <, NumPicTotalCurr);
  }
}

// The luma flags of the whole list come first, then its chroma flags, then the values position by
// position, so the loops can't be merged. Two positions with chroma give luma 0, luma 1, chroma 0,
// chroma 1, and only then the weights of position 0.
void ListWeights(CodecPass& s, hevc_slice_header* h, bool l0, bool chroma) {
  const auto& has_luma = l0 ? h->luma_weight_l0_flag : h->luma_weight_l1_flag;
  const auto& has_chroma = l0 ? h->chroma_weight_l0_flag : h->chroma_weight_l1_flag;
  const CodecPass::Indices positions = s.Each(h->ActiveReferences(l0), has_luma);
  for (size_t i : positions) s.Bits(1, EITHER_FIELD(l0, h->luma_weight_l0_flag[i], h->luma_weight_l1_flag[i]));
  if (chroma) {
    for (size_t i : positions) s.Bits(1, EITHER_FIELD(l0, h->chroma_weight_l0_flag[i], h->chroma_weight_l1_flag[i]));
  }
  for (size_t i : positions) {
    if (has_luma[i]) {
      s.Se(EITHER_FIELD(l0, h->delta_luma_weight_l0[i], h->delta_luma_weight_l1[i]));
      s.Se(EITHER_FIELD(l0, h->luma_offset_l0[i], h->luma_offset_l1[i]));
    }
    if (!chroma || !has_chroma[i]) continue;
    for (const size_t j : {0, 1}) {
      s.Se(EITHER_FIELD(l0, h->delta_chroma_weight_l0[i][j], h->delta_chroma_weight_l1[i][j]));
      s.Se(EITHER_FIELD(l0, h->delta_chroma_offset_l0[i][j], h->delta_chroma_offset_l1[i][j]));
    }
  }
}

}  // namespace

void ref_pic_lists_modification_OP(CodecPass& s, hevc_slice_header* h, int32_t NumPicTotalCurr) {
  const CodecPass::Scope scope(s, __func__);
  ListModification(s, h, true, NumPicTotalCurr);
  if (h->IsB()) ListModification(s, h, false, NumPicTotalCurr);
}

// `ChromaArrayType` is 0 for monochrome and also for 4:4:4 coded as separate planes; both leave
// out all chroma syntax here.
void hevc_pred_weight_table_OP(CodecPass& s, hevc_slice_header* h, uint32_t ChromaArrayType) {
  const bool chroma = ChromaArrayType != 0;
  s.Ue(FIELD(h->luma_log2_weight_denom));
  if (chroma) s.Se(FIELD(h->delta_chroma_log2_weight_denom));
  ListWeights(s, h, true, chroma);
  if (h->IsB()) ListWeights(s, h, false, chroma);
}

}  // namespace bitstream
