// An HEVC short-term reference picture set (H.265 7.3.7) and its variables (7.4.8).
#pragma once

#include <cstdint>

#include "bitstream/hevc/syntax.h"

namespace bitstream {

struct hevc_sps;

struct st_ref_pic_set {
  uint8_t inter_ref_pic_set_prediction_flag{};
  uint32_t delta_idx_minus1{};
  uint8_t delta_rps_sign{};
  uint32_t abs_delta_rps_minus1{};
  HevcPerPicture<uint8_t> used_by_curr_pic_flag{};
  HevcPerPicture<uint8_t> use_delta_flag{};
  uint32_t num_negative_pics{};
  uint32_t num_positive_pics{};
  HevcPerPicture<uint32_t> delta_poc_s0_minus1{};
  HevcPerPicture<uint8_t> used_by_curr_pic_s0_flag{};
  HevcPerPicture<uint32_t> delta_poc_s1_minus1{};
  HevcPerPicture<uint8_t> used_by_curr_pic_s1_flag{};

  // Set by `st_ref_pic_set_derive`.
  int32_t NumNegativePics{};
  int32_t NumPositivePics{};
  HevcPerPicture<uint8_t> UsedByCurrPicS0{};
  HevcPerPicture<uint8_t> UsedByCurrPicS1{};
  HevcPerPicture<int32_t> DeltaPocS0{};
  HevcPerPicture<int32_t> DeltaPocS1{};
  int32_t NumDeltaPocs{};
  uint8_t valid{};
};

/// `stRpsIdx` is the set's index in `sps`, or the number of sets there for a slice's own. A read also derives.
void st_ref_pic_set_OP(CodecPass& s, st_ref_pic_set* rps, const hevc_sps* sps, uint32_t stRpsIdx);
CODEC_OPERATIONS(st_ref_pic_set, kHevcSyntax);

/// `kBadData`, with `valid` 0, for more than 15 pictures or a prediction from a set that is not valid.
Result st_ref_pic_set_derive(st_ref_pic_set* rps, const hevc_sps* sps, uint32_t stRpsIdx);

}  // namespace bitstream
