// Picture order counts and reference picture sets (H.265 8.3.1 to 8.3.3).
#include <algorithm>
#include <string>

#include "bitstream/common/log_sources.h"
#include "bitstream/hevc/decoder_state.h"

// Fixes the level, the source and the function name for all messages here, so helpers also report
// as `hevc_rps_decode`.
#define LOG_REFERENCES(...) QLOG_AT(::logging::kError, 0, "", log_sources::kHevcDecoder, "hevc_rps_decode", __VA_ARGS__)

namespace bitstream {
namespace {

/// The members of `hevc_rps_state` that make up one of its five sets.
struct Subset {
  // The references lead into the caller's `hevc_rps_state`: adding to a subset changes that state,
  // and a subset must not outlive it.
  int32_t& count;
  HevcPerPicture<int32_t>& pocs;
  HevcPictures& pictures;
  HevcPictureList<int32_t>* missing;     ///< Null where the current picture can do without them.
  HevcPerPicture<uint8_t>* msb_present;  ///< Null for short-term pictures.

  void Add(int64_t poc, uint8_t has_msb = 0) const {
    // The flag goes in before the count moves on, so it shares the index of its POC. Nothing is
    // bounded here; `hevc_rps_decode` limits the total beforehand.
    if (msb_present) (*msb_present)[count] = has_msb;
    pocs[count++] = static_cast<int32_t>(poc);
  }

  // The entries mean something only after `FindPictures` has filled them.
  std::span<hevc_picture*> Found() const { return std::span(pictures).first(count); }
};

// The order has to match the list in `SubsetsOf`, and the long-term sets have to stay in front
// because pictures are looked up in this order.
enum SubsetIndex { kLtCurr, kLtFoll, kStCurrBefore, kStCurrAfter, kStFoll, kSubsetCount };
using Subsets = std::array<Subset, kSubsetCount>;

Subsets SubsetsOf(hevc_rps_state& r) {
  return {{
      {r.NumPocLtCurr, r.PocLtCurr, r.RefPicSetLtCurr, &r.missing_lt_curr, &r.CurrDeltaPocMsbPresentFlag},
      {r.NumPocLtFoll, r.PocLtFoll, r.RefPicSetLtFoll, nullptr, &r.FollDeltaPocMsbPresentFlag},
      {r.NumPocStCurrBefore, r.PocStCurrBefore, r.RefPicSetStCurrBefore, &r.missing_st_curr_before, nullptr},
      {r.NumPocStCurrAfter, r.PocStCurrAfter, r.RefPicSetStCurrAfter, &r.missing_st_curr_after, nullptr},
      {r.NumPocStFoll, r.PocStFoll, r.RefPicSetStFoll, nullptr, nullptr},
  }};
}

// Picks the MSB that brings the new POC nearest to the previous one. With max_lsb 256, a previous
// POC of 250 and LSB 4, the LSB fell by 246, so it wrapped and the MSB becomes 256: POC 260. The
// other way round, 260 followed by LSB 250 gives MSB 0 and POC 250.
int64_t PocMsb(int32_t previous, int64_t lsb, int64_t max_lsb) {
  const int64_t previous_lsb = previous & (max_lsb - 1);
  const int64_t previous_msb = previous - previous_lsb;
  if (previous_lsb - lsb >= max_lsb / 2) return previous_msb + max_lsb;
  return lsb - previous_lsb > max_lsb / 2 ? previous_msb - max_lsb : previous_msb;
}

void ListShortTerm(const st_ref_pic_set& st, int64_t poc, const Subsets& subsets) {
  for (int32_t i = 0; i < st.NumNegativePics; ++i) {
    // A picture that this one does not use is still kept for later ones, and so goes to the set
    // that follows.
    subsets[st.UsedByCurrPicS0[i] ? kStCurrBefore : kStFoll].Add(poc + st.DeltaPocS0[i]);
  }
  for (int32_t i = 0; i < st.NumPositivePics; ++i) {
    subsets[st.UsedByCurrPicS1[i] ? kStCurrAfter : kStFoll].Add(poc + st.DeltaPocS1[i]);
  }
}

void ListLongTerm(hevc_decoder_state& state, const hevc_slice_header& slice, const Subsets& subsets) {
  hevc_rps_state& rps = state.rps;
  const int64_t max_lsb = state.MaxPicOrderCntLsb;
  // Clears the LSB part, which works for negative POCs as well: -3 with max_lsb 256 gives -256.
  const int64_t current_msb = state.PicOrderCntVal & ~(max_lsb - 1);
  for (size_t i = 0; i < slice.num_long_term_sps + slice.num_long_term_pics; ++i) {
    const bool from_sps = i < slice.num_long_term_sps;
    // This is worked out for every entry, also those that do not take their values from the SPS,
    // and the remainder keeps it within the table.
    const size_t index = slice.lt_idx_sps[i] % kHevcMaxLongTermEntries;
    rps.PocLsbLt[i] = from_sps ? state.sps->lt_ref_pic_poc_lsb_sps[index] : slice.poc_lsb_lt[i];
    rps.UsedByCurrPicLt[i] =
        from_sps ? state.sps->used_by_curr_pic_lt_sps_flag[index] : slice.used_by_curr_pic_lt_flag[i];

    // The cycles add up over each of the two groups, also across entries that state none (7-52).
    const uint8_t has_msb = slice.delta_poc_msb_present_flag[i];
    const bool starts_group = i == 0 || i == slice.num_long_term_sps;
    // Cycles of 1, none and 2 in one group add up to 1, 1 and 3.
    rps.DeltaPocMsbCycleLt[i] =
        (has_msb ? slice.delta_poc_msb_cycle_lt[i] : 0) + (starts_group ? 0 : rps.DeltaPocMsbCycleLt[i - 1]);
    // At POC 520 with max_lsb 256 the current MSB is 512, so a cycle of 1 and LSB 10 give 512 -
    // 256 + 10 = 266. Without an MSB the entry is the bare LSB 10, and the flag stored with it
    // tells the lookup to compare no more than that.
    const int64_t msb = has_msb ? current_msb - rps.DeltaPocMsbCycleLt[i] * max_lsb : 0;
    subsets[rps.UsedByCurrPicLt[i] ? kLtCurr : kLtFoll].Add(msb + rps.PocLsbLt[i], has_msb);
  }
}

void FindPictures(hevc_decoder_state& state, const Subset& subset, int32_t layer) {
  for (int32_t i = 0; i < subset.count; ++i) {
    const int32_t poc = subset.pocs[i];
    // Short-term entries need the full POC and the short-term marking, long-term ones the full POC
    // if their MSB is known and else the LSB alone.
    hevc_picture* picture = !subset.msb_present ? hevc_dpb_find_short_term(state.dpb, poc, layer)
                            : (*subset.msb_present)[i]
                                ? hevc_dpb_find_by_poc(state.dpb, poc, layer)
                                : hevc_dpb_find_by_poc_lsb(state.dpb, poc, layer, state.MaxPicOrderCntLsb);
    if (!picture) {
      picture = subset.missing ? hevc_rps_note_missing(state, *subset.missing, poc) : hevc_no_reference_picture(state);
    }
    if (subset.msb_present) hevc_pic_mark_long_term(picture, layer);
    subset.pictures[i] = picture;
  }
}

void MarkUnlisted(hevc_decoder_state& state, const Subsets& subsets, int32_t layer) {
  for (hevc_picture* picture : state.dpb) {
    // Counts the sets that hold the picture, not its entries, so a picture twice in one set still
    // counts once. All sets have to be looked up before this.
    const auto lists = static_cast<uint32_t>(std::ranges::count_if(
        subsets, [&](const Subset& subset) { return std::ranges::count(subset.Found(), picture) > 0; }));
    // Pictures of other layers are in none of the sets either, but the marking function leaves
    // them alone.
    if (lists == 0) hevc_pic_mark_unused(picture, layer);
    if (lists > 1) state.rps.multiply_listed.Add({picture->PicOrderCntVal, lists});
  }
}

void ReportFaults(const hevc_rps_state& rps) {
  size_t lost = 0;
  std::string text;
  for (const auto& [name, missing] : {std::pair{" Lt[", &rps.missing_lt_curr},
                                      {" StBefore[", &rps.missing_st_curr_before},
                                      {" StAfter[", &rps.missing_st_curr_after}}) {
    // The loop variable has to be a reference, because its address tells whether this is the first
    // entry of the list.
    for (const int32_t& poc : *missing) {
      // With POCs 8 and 16 lost from the long-term set and 4 from the one before, the text becomes
      // " Lt[2]8,16 StBefore[1]4" and the total 3.
      text += &poc == missing->begin() ? name + std::to_string(missing->count) + "]" : ",";
      text += std::to_string(poc);
      ++lost;
    }
  }
  if (lost > 0) LOG_REFERENCES("Unintentional picture loss[%zd]%s", lost, text.c_str());
  for (const hevc_rps_state::MultiplyListed& picture : rps.multiply_listed) {
    LOG_REFERENCES("Reference picture %d included in %d RPS lists", picture.poc, static_cast<int>(picture.lists));
  }
}

}  // namespace

void hevc_poc_decode(hevc_decoder_state& state, const hevc_slice_header& slice) {
  const hevc_nalu& nalu = slice.nalu;
  // Remembers whether any picture came before in this sequence and notes that one has now, also
  // for an IDR picture, which returns at once.
  const bool was_in_sequence = std::exchange(state.in_sequence, true);
  if (nalu.IsIdr()) return hevc_poc_reset(state);

  // A BLA picture, or a CRA picture that begins the sequence, has no previous POC to build on, so
  // its MSB is 0.
  const bool afresh = nalu.IsBla() || (nalu.nal_unit_type == HEVC_NALU_CRA && !was_in_sequence);
  const int64_t lsb = slice.slice_pic_order_cnt_lsb;
  const int64_t msb = afresh ? 0 : PocMsb(state.prev_tid0_poc, lsb, int64_t{1} << state.sps->PocLsbBits());
  state.PicOrderCntVal = static_cast<int32_t>(msb + lsb);
  // Only pictures that every decoder of the stream keeps may serve as the base for the next MSB.
  // Leading pictures and those of higher sub-layers can be dropped, which would make the results
  // differ.
  if (nalu.TemporalId() == 0 && !nalu.IsSubLayerNonReference() && !nalu.IsRadl() && !nalu.IsRasl()) {
    state.prev_tid0_poc = state.PicOrderCntVal;
  }
  if (state.current_picture) state.current_picture->PicOrderCntVal = state.PicOrderCntVal;
}

Result hevc_rps_decode(hevc_decoder_state& state, const hevc_slice_header& slice) {
  hevc_rps_state_reset(state);
  hevc_rps_state& rps = state.rps;
  const uint8_t itself = state.pps->pps_scc_extension.pps_curr_pic_ref_enabled_flag;
  // Summed in 64 bits so that large counts cannot wrap around and pass the test below.
  const int64_t pictures = int64_t{slice.st_rps.NumNegativePics} + slice.st_rps.NumPositivePics +
                           slice.num_long_term_sps + slice.num_long_term_pics + itself;
  // This bound is what keeps the later additions within their arrays, so it has to come before any
  // set is filled.
  if (pictures > kHevcMaxPictures) {
    LOG_REFERENCES("pictures(%u) <= kHevcMaxPictures(%u)", static_cast<uint32_t>(pictures), kHevcMaxPictures);
    return kBadData;
  }

  const Subsets subsets = SubsetsOf(rps);
  // The sets are computed from the POC of the current picture, so `hevc_poc_decode` has to run
  // first.
  ListShortTerm(slice.st_rps, state.PicOrderCntVal, subsets);
  ListLongTerm(state, slice, subsets);
  rps.NumPicTotalCurr = rps.NumPocStCurrBefore + rps.NumPocStCurrAfter + rps.NumPocLtCurr + itself;
  // Without a current picture the POCs and counts are still filled in, but no picture is looked up
  // or marked.
  if (!state.current_picture) return kOk;

  // Long-term pictures come first: once marked so, they are no longer found as short-term ones.
  for (const Subset& subset : subsets) FindPictures(state, subset, slice.nalu.nuh_layer_id);
  MarkUnlisted(state, subsets, slice.nalu.nuh_layer_id);
  ReportFaults(rps);
  return kOk;
}

void hevc_rps_generate_missing(hevc_decoder_state& state, const hevc_slice_header& slice) {
  const Subsets subsets = SubsetsOf(state.rps);
  hevc_picture& stand_in = state.no_reference_picture;
  // Only the sets kept for later pictures are completed here. It needs the result of
  // `hevc_rps_decode`.
  for (const Subset& subset : {subsets[kStFoll], subsets[kLtFoll]}) {
    for (int32_t i = 0; i < subset.count; ++i) {
      if (subset.pictures[i] != &stand_in) continue;
      stand_in.PicOrderCntVal = subset.pocs[i];
      stand_in.PicOutputFlag = 0;
      // Only the long-term sets have MSB flags, so these tell the two kinds apart.
      stand_in.marking = subset.msb_present ? kHevcLongTermReference : kHevcShortTermReference;
      stand_in.layer_id = slice.nalu.nuh_layer_id;
    }
  }
}

hevc_picture* hevc_no_reference_picture(hevc_decoder_state& state) {
  state.no_reference_picture.layer_id = -1;
  return &state.no_reference_picture;
}

hevc_picture* hevc_rps_note_missing(hevc_decoder_state& state, HevcPictureList<int32_t>& missing, int32_t poc) {
  missing.Add(poc);
  return hevc_no_reference_picture(state);
}

}  // namespace bitstream
