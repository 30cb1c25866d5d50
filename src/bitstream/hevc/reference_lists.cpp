// Reference picture lists and the collocated picture (H.265 8.3.4, 8.3.5).
#include <algorithm>

#include "bitstream/hevc/decoder_state.h"

namespace bitstream {
namespace {

// An index beyond the list gives null, and so does a negative one, which turns into a huge
// `size_t`.
hevc_picture* At(const HevcPictures& list, size_t i) { return i < list.size() ? list[i] : nullptr; }

/// The current sets over and over, each round ending with the current picture if it may refer to itself.
HevcPictures TemporaryList(const hevc_decoder_state& state, bool l0, uint64_t length) {
  const hevc_rps_state& rps = state.rps;
  // The sets are arrays of fixed size, of which only the counted part is valid.
  const auto before = std::span(rps.RefPicSetStCurrBefore).first(rps.NumPocStCurrBefore);
  const auto after = std::span(rps.RefPicSetStCurrAfter).first(rps.NumPocStCurrAfter);
  const auto long_term = std::span(rps.RefPicSetLtCurr).first(rps.NumPocLtCurr);
  HevcPictureList<hevc_picture*> list;
  uint64_t filled = 0;
  do {
    // A round that adds nothing ends the loop; without this, empty sets would keep it running
    // forever.
    filled = list.count;
    // List 0 begins with the pictures before the current one, list 1 with those after it. With A
    // before, B after and a length of 5, list 0 becomes A B A B A and list 1 B A B A B.
    for (const auto& set : {l0 ? before : after, l0 ? after : before, long_term}) {
      for (hevc_picture* picture : set) {
        if (list.count < length) list.Add(picture);
      }
    }
    // The length is not tested here, so the current picture can land one place beyond it.
    if (state.pps->pps_scc_extension.pps_curr_pic_ref_enabled_flag) list.Add(state.current_picture);
  } while (list.count > filled && list.count < length);
  return list.items;
}

void BuildList(hevc_decoder_state& state, const hevc_slice_header& slice, bool l0) {
  hevc_ref_pic_lists& lists = state.ref_lists;
  const auto active = static_cast<int32_t>(std::min<uint64_t>(slice.ActiveReferences(l0), kHevcMaxPictures));
  // The temporary list holds at least all the current references, so that a modified list can pick
  // any of them. With 2 active and 4 in total it has 4 places for list_entry to point at.
  const int32_t length = std::max(active, state.rps.NumPicTotalCurr);
  (l0 ? lists.num_ref_idx_l0_active_minus1 : lists.num_ref_idx_l1_active_minus1) = active - 1;
  (l0 ? lists.NumRpsCurrTempList0 : lists.NumRpsCurrTempList1) = length;
  HevcPictures& temporary = l0 ? lists.RefPicListTemp0 : lists.RefPicListTemp1;
  temporary = TemporaryList(state, l0, length);

  const bool modified = l0 ? slice.ref_pic_list_modification_flag_l0 : slice.ref_pic_list_modification_flag_l1;
  const auto& list_entry = l0 ? slice.list_entry_l0 : slice.list_entry_l1;
  HevcPictures& list = l0 ? lists.RefPicList0 : lists.RefPicList1;
  for (int32_t i = 0; i < active; ++i) list[i] = At(temporary, modified ? list_entry[i] : i);
  // The current picture comes last in a round and may be cut off when fewer are active, so it
  // takes the last active place. With A, B and C in the sets and 2 active, the list becomes A and
  // the current picture.
  if (l0 && state.pps->pps_scc_extension.pps_curr_pic_ref_enabled_flag && !modified && length > active) {
    list[active - 1] = state.current_picture;
  }
}

}  // namespace

void hevc_ref_pic_lists_build(hevc_decoder_state& state, const hevc_slice_header& slice) {
  hevc_ref_pic_lists_reset(state);
  // The reset comes first, so a slice without references leaves no lists of an earlier slice
  // behind.
  if (!state.current_picture || state.rps.NumPicTotalCurr == 0) return;
  BuildList(state, slice, true);
  if (slice.IsB()) BuildList(state, slice, false);
}

void hevc_collocated_pic_select(hevc_decoder_state& state, const hevc_slice_header& slice) {
  if (!state.current_picture) return;
  const hevc_ref_pic_lists& lists = state.ref_lists;
  // Only a B slice has a second list to choose from. The lists have to be built before this is
  // called.
  const bool from_l0 = !slice.IsB() || slice.collocated_from_l0_flag;
  state.collocated_picture = At(from_l0 ? lists.RefPicList0 : lists.RefPicList1, slice.collocated_ref_idx);

  // Positions that are not active are null.
  const auto follows = [&](const hevc_picture* picture) {
    // A picture with the same POC, such as the current one itself, does not count as following.
    return picture && picture->PicOrderCntVal > state.current_picture->PicOrderCntVal;
  };
  state.NoBackwardPredFlag =
      std::ranges::none_of(lists.RefPicList0, follows) && std::ranges::none_of(lists.RefPicList1, follows);
}

}  // namespace bitstream
