#include "bitstream/hevc/st_ref_pic_set.h"

#include "bitstream/hevc/sps.h"

namespace bitstream {
namespace {

/// The picture buffer also holds the current picture.
constexpr uint32_t kMaxDeltaPocs = kHevcMaxPictures - 1;

int64_t ReferenceIndex(const st_ref_pic_set& rps, uint32_t stRpsIdx) {
  return int64_t{stRpsIdx} - rps.delta_idx_minus1 - 1;
}

/// The set that `rps` is predicted from; null unless it is valid.
const st_ref_pic_set* ReferenceSet(const st_ref_pic_set& rps, const hevc_sps& sps, uint32_t stRpsIdx) {
  const auto index = static_cast<uint64_t>(ReferenceIndex(rps, stRpsIdx));
  return index < sps.st_ref_pic_set.size() && sps.st_ref_pic_set[index].valid ? &sps.st_ref_pic_set[index] : nullptr;
}

void PredictedSet(CodecPass& s, st_ref_pic_set* rps, const hevc_sps* sps, uint32_t stRpsIdx) {
  if (stRpsIdx == sps->num_short_term_ref_pic_sets) s.Ue(FIELD(rps->delta_idx_minus1));
  const int64_t RefRpsIdx = ReferenceIndex(*rps, stRpsIdx);
  SYNTAX_REQUIRE(s, RefRpsIdx, >=, 0);
  const st_ref_pic_set* ref = ReferenceSet(*rps, *sps, stRpsIdx);
  SYNTAX_REQUIRE_THAT(s, ref != nullptr, kBadData, "ref->valid(%s) == true", "false");
  if (!s.Ensure(ref != nullptr)) return;
  s.Bits(1, FIELD(rps->delta_rps_sign));
  // H.265 keeps it below 2^15. A larger one harms nothing: the distances that it gives are computed in 64 bits, and
  // narrowed only where they are kept.
  s.Ue(FIELD(rps->abs_delta_rps_minus1));
  for (size_t j : s.Each(ref->NumDeltaPocs + 1, rps->use_delta_flag)) {
    s.Bits(1, FIELD(rps->used_by_curr_pic_flag[j]));
    if (rps->used_by_curr_pic_flag[j]) {
      rps->use_delta_flag[j] = 1;
    } else {
      s.Bits(1, FIELD(rps->use_delta_flag[j]));
    }
  }
}

void ExplicitSet(CodecPass& s, st_ref_pic_set* rps, const hevc_sps* sps) {
  if (!s.Ensure(sps->sps_max_sub_layers_minus1 < kHevcMaxSubLayers)) return;
  s.Ue(FIELD(rps->num_negative_pics));
  SYNTAX_REQUIRE_RANGE(s, rps->num_negative_pics, 0,
                       sps->sps_max_dec_pic_buffering_minus1[sps->sps_max_sub_layers_minus1]);
  s.Ue(FIELD(rps->num_positive_pics));
  SYNTAX_REQUIRE_RANGE(s, rps->num_positive_pics, 0,
                       sps->sps_max_dec_pic_buffering_minus1[sps->sps_max_sub_layers_minus1] - rps->num_negative_pics);
  for (size_t i : s.Each(rps->num_negative_pics, rps->delta_poc_s0_minus1)) {
    s.Ue(FIELD(rps->delta_poc_s0_minus1[i]));
    SYNTAX_REQUIRE_RANGE(s, rps->delta_poc_s0_minus1[i], 0, (1 << 15) - 1);
    s.Bits(1, FIELD(rps->used_by_curr_pic_s0_flag[i]));
  }
  for (size_t i : s.Each(rps->num_positive_pics, rps->delta_poc_s1_minus1)) {
    s.Ue(FIELD(rps->delta_poc_s1_minus1[i]));
    SYNTAX_REQUIRE_RANGE(s, rps->delta_poc_s1_minus1[i], 0, (1 << 15) - 1);
    s.Bits(1, FIELD(rps->used_by_curr_pic_s1_flag[i]));
  }
}

/// Appends a picture to the side that its distance from the current one puts it on.
void AddPicture(st_ref_pic_set& rps, int64_t distance, uint8_t used) {
  const bool before = distance < 0;
  const int32_t i = (before ? rps.NumNegativePics : rps.NumPositivePics)++;
  (before ? rps.DeltaPocS0 : rps.DeltaPocS1)[i] = static_cast<int32_t>(distance);
  (before ? rps.UsedByCurrPicS0 : rps.UsedByCurrPicS1)[i] = used;
}

void DeriveExplicit(st_ref_pic_set& rps) {
  int64_t distance = 0;
  for (size_t i = 0; i < rps.num_negative_pics; ++i) {
    AddPicture(rps, distance -= rps.delta_poc_s0_minus1[i] + int64_t{1}, rps.used_by_curr_pic_s0_flag[i]);
  }
  distance = 0;
  for (size_t i = 0; i < rps.num_positive_pics; ++i) {
    AddPicture(rps, distance += rps.delta_poc_s1_minus1[i] + int64_t{1}, rps.used_by_curr_pic_s1_flag[i]);
  }
}

/// Equations 7-61 and 7-62. The candidates are the reference set's pictures and the picture that it belongs to, all
/// moved by deltaRps; each side takes its own, nearest first.
void DerivePredicted(st_ref_pic_set& rps, const st_ref_pic_set& ref) {
  const int64_t deltaRps = (rps.delta_rps_sign ? -1 : 1) * (rps.abs_delta_rps_minus1 + int64_t{1});
  // `place` counts in output order: below 0 for S0, 0 for the picture itself, above 0 for S1.
  const auto consider = [&](int32_t place, int side) {
    const int32_t j = place < 0 ? -place - 1 : place > 0 ? ref.NumNegativePics + place - 1 : ref.NumDeltaPocs;
    const int64_t dPoc = deltaRps + (place < 0 ? ref.DeltaPocS0[j] : place > 0 ? ref.DeltaPocS1[place - 1] : 0);
    if (dPoc * side > 0 && rps.use_delta_flag[j]) AddPicture(rps, dPoc, rps.used_by_curr_pic_flag[j]);
  };
  for (int32_t place = ref.NumPositivePics; place >= -ref.NumNegativePics; --place) consider(place, -1);
  for (int32_t place = -ref.NumNegativePics; place <= ref.NumPositivePics; ++place) consider(place, 1);
}

}  // namespace

void st_ref_pic_set_OP(CodecPass& s, st_ref_pic_set* rps, const hevc_sps* sps, uint32_t stRpsIdx) {
  const CodecPass::Scope scope(s, __func__);
  if (stRpsIdx == 0) {
    rps->inter_ref_pic_set_prediction_flag = 0;
  } else {
    s.Bits(1, FIELD(rps->inter_ref_pic_set_prediction_flag));
  }
  if (rps->inter_ref_pic_set_prediction_flag) {
    PredictedSet(s, rps, sps, stRpsIdx);
  } else {
    ExplicitSet(s, rps, sps);
  }
  if (!s.checking()) return;
  const Result derived = st_ref_pic_set_derive(rps, sps, stRpsIdx);
  SYNTAX_REQUIRE(s, rps->NumDeltaPocs, <=, kMaxDeltaPocs);
  s.Fail(derived);
}

Result st_ref_pic_set_derive(st_ref_pic_set* rps, const hevc_sps* sps, uint32_t stRpsIdx) {
  rps->NumNegativePics = rps->NumPositivePics = rps->NumDeltaPocs = rps->valid = 0;
  if (rps->inter_ref_pic_set_prediction_flag) {
    const st_ref_pic_set* ref = ReferenceSet(*rps, *sps, stRpsIdx);
    if (!ref) return kBadData;
    DerivePredicted(*rps, *ref);
  } else {
    if (uint64_t{rps->num_negative_pics} + rps->num_positive_pics > kMaxDeltaPocs) return kBadData;
    DeriveExplicit(*rps);
  }
  rps->NumDeltaPocs = rps->NumNegativePics + rps->NumPositivePics;
  rps->valid = InRange(rps->NumDeltaPocs, 0, kMaxDeltaPocs);
  return rps->valid ? kOk : kBadData;
}

}  // namespace bitstream
