// The quantisation matrices of an HEVC parameter set, as coded (H.265 7.3.4).
#pragma once

#include <array>
#include <cstdint>

#include "bitstream/hevc/syntax.h"

namespace bitstream {

/// Indexed by sizeId and matrixId; the two 32x32 matrices are at matrixId 0 and 1. Predicted and default matrices are
/// not filled in.
struct scaling_list_data {
  template <class T, size_t kSizes = 4>
  using PerMatrix = std::array<std::array<T, 6>, kSizes>;

  PerMatrix<uint8_t> scaling_list_pred_mode_flag{};
  PerMatrix<uint32_t> scaling_list_pred_matrix_id_delta{};
  PerMatrix<int32_t, 2> scaling_list_dc_coef_minus8{};  ///< From sizeId 2 on.
  PerMatrix<std::array<uint8_t, 64>> ScalingList{};     ///< In coded order.
};

void scaling_list_data_OP(CodecPass& s, scaling_list_data* lists);
CODEC_OPERATIONS(scaling_list_data, kHevcSyntax);

}  // namespace bitstream
