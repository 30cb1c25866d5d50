// What HEVC slice headers carry from picture to picture: order counts, reference sets and lists (H.265 8.3).
//
// Pictures are the business of a decoder built on this library. Without a current picture only the order counts
// and `NumPicTotalCurr` are derived.
#pragma once

#include <cstdint>

#include "bitstream/hevc/picture.h"
#include "bitstream/hevc/pps.h"
#include "bitstream/hevc/slice_header.h"
#include "bitstream/hevc/sps.h"
#include "bitstream/hevc/vps.h"

namespace bitstream {

using HevcPictures = HevcPerPicture<hevc_picture*>;

struct hevc_rps_state {
  struct MultiplyListed {
    int32_t poc;
    uint32_t lists;
  };

  HevcPictures RefPicSetStCurrBefore{};
  HevcPictures RefPicSetStCurrAfter{};
  HevcPictures RefPicSetStFoll{};
  HevcPictures RefPicSetLtCurr{};
  HevcPictures RefPicSetLtFoll{};
  int32_t NumPocStCurrBefore{};
  int32_t NumPocStCurrAfter{};
  int32_t NumPocStFoll{};
  int32_t NumPocLtCurr{};
  int32_t NumPocLtFoll{};
  HevcPerPicture<int32_t> PocStCurrBefore{};
  HevcPerPicture<int32_t> PocStCurrAfter{};
  HevcPerPicture<int32_t> PocStFoll{};
  HevcPerPicture<int32_t> PocLtCurr{};
  HevcPerPicture<int32_t> PocLtFoll{};
  HevcPerLongTermEntry<uint32_t> PocLsbLt{};
  HevcPerLongTermEntry<uint32_t> UsedByCurrPicLt{};
  HevcPerLongTermEntry<uint32_t> DeltaPocMsbCycleLt{};
  HevcPerPicture<uint8_t> CurrDeltaPocMsbPresentFlag{};
  HevcPerPicture<uint8_t> FollDeltaPocMsbPresentFlag{};
  int32_t NumPicTotalCurr{};

  // The order counts of the pictures that the current one needs but the buffer lacks.
  HevcPictureList<int32_t> missing_lt_curr{};
  HevcPictureList<int32_t> missing_st_curr_before{};
  HevcPictureList<int32_t> missing_st_curr_after{};

  HevcPictureList<MultiplyListed> multiply_listed{};
};

struct hevc_ref_pic_lists {
  int32_t num_ref_idx_l0_active_minus1{};
  int32_t num_ref_idx_l1_active_minus1{};
  HevcPictures RefPicList0{};
  HevcPictures RefPicList1{};
  int32_t NumRpsCurrTempList0{};
  int32_t NumRpsCurrTempList1{};
  HevcPictures RefPicListTemp0{};
  HevcPictures RefPicListTemp1{};
};

/// Owns nothing that it points to, except `no_reference_picture`.
struct hevc_decoder_state {
  hevc_vps* vps = nullptr;
  hevc_sps* sps = nullptr;
  hevc_pps* pps = nullptr;
  int32_t prev_tid0_poc{};
  int32_t PicOrderCntVal{};
  bool in_sequence = false;  ///< A picture has begun since the start, or since the last end of sequence.
  hevc_picture* current_picture = nullptr;
  hevc_picture* collocated_picture = nullptr;
  uint8_t NoBackwardPredFlag{};
  hevc_dpb dpb{};
  hevc_picture no_reference_picture{};  ///< Stands in the sets and lists for each picture that is not there.
  hevc_rps_state rps{};
  hevc_ref_pic_lists ref_lists{};
  uint32_t HighestTid{};
  uint32_t dpb_size{};
  uint32_t MaxPicOrderCntLsb{};
  hevc_slice_header* current_slice = nullptr;
  hevc_slice_fields independent_slice{};  ///< Of the last independent segment that dependent ones may follow.
};

inline void hevc_poc_reset(hevc_decoder_state& state) { state.prev_tid0_poc = state.PicOrderCntVal = 0; }
inline void hevc_rps_state_reset(hevc_decoder_state& state) { state.rps = {}; }
inline void hevc_ref_pic_lists_reset(hevc_decoder_state& state) { state.ref_lists = {}; }

/// To be called for each end of sequence or end of bitstream NAL unit: a CRA picture behind it counts afresh.
inline void hevc_end_of_sequence(hevc_decoder_state& state) { state.in_sequence = false; }

// The steps that a slice header's read takes, in this order. They need an active SPS and PPS.

/// The picture order count (8.3.1), which wraps at 32 bits.
void hevc_poc_decode(hevc_decoder_state& state, const hevc_slice_header& slice);

/// Derives the reference picture set and marks the pictures (8.3.2). Lost pictures are only logged; `kBadData` is for
/// a set of more than 16.
Result hevc_rps_decode(hevc_decoder_state& state, const hevc_slice_header& slice);

/// Gives `no_reference_picture` the values of the last unavailable picture that is kept for later ones (8.3.3).
void hevc_rps_generate_missing(hevc_decoder_state& state, const hevc_slice_header& slice);

/// 8.3.4. A position for which there is no picture stays null.
void hevc_ref_pic_lists_build(hevc_decoder_state& state, const hevc_slice_header& slice);

/// Also sets `NoBackwardPredFlag` (8.3.5).
void hevc_collocated_pic_select(hevc_decoder_state& state, const hevc_slice_header& slice);

/// The state's stand-in, put into no layer so that no marking touches it.
hevc_picture* hevc_no_reference_picture(hevc_decoder_state& state);

/// Appends `poc` to a list of missing pictures and returns the stand-in.
hevc_picture* hevc_rps_note_missing(hevc_decoder_state& state, HevcPictureList<int32_t>& missing, int32_t poc);

}  // namespace bitstream
