#include "bitstream/hevc/scaling_list.h"

namespace bitstream {
namespace {

enum SizeId : size_t { k4x4, k8x8, k16x16, k32x32 };

/// Each coefficient is coded as its difference from the one before, modulo 256.
void Coefficients(CodecPass& s, scaling_list_data* lists, size_t sizeId, size_t matrixId) {
  uint8_t nextCoef = 8;
  if (sizeId >= k16x16) {
    int32_t& scaling_list_dc_coef_minus8 = lists->scaling_list_dc_coef_minus8[sizeId - k16x16][matrixId];
    s.Se(FIELD(scaling_list_dc_coef_minus8));
    nextCoef += static_cast<uint8_t>(scaling_list_dc_coef_minus8);
  }
  auto& coefficients = lists->ScalingList[sizeId][matrixId];
  for (size_t i : s.Each(sizeId == k4x4 ? 16 : 64, coefficients)) {
    // The delta wraps modulo 256 into a signed byte, as the syntax codes it.
    // NOLINTNEXTLINE(bugprone-signed-char-misuse)
    int32_t scaling_list_delta_coef = static_cast<int8_t>(coefficients[i] - nextCoef);
    s.Se(FIELD(scaling_list_delta_coef));
    nextCoef += static_cast<uint8_t>(scaling_list_delta_coef);
    coefficients[i] = nextCoef;
  }
}

}  // namespace

void scaling_list_data_OP(CodecPass& s, scaling_list_data* lists) {
  for (const size_t sizeId : {k4x4, k8x8, k16x16, k32x32}) {
    for (size_t matrixId : s.Each(sizeId == k32x32 ? 2 : 6, lists->ScalingList[sizeId])) {
      s.Bits(1, FIELD(lists->scaling_list_pred_mode_flag[sizeId][matrixId]));
      if (lists->scaling_list_pred_mode_flag[sizeId][matrixId]) {
        Coefficients(s, lists, sizeId, matrixId);
      } else {
        s.Ue(FIELD(lists->scaling_list_pred_matrix_id_delta[sizeId][matrixId]));
      }
    }
  }
}

}  // namespace bitstream
