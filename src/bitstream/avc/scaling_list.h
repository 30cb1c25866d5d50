// The quantisation matrices of an AVC sequence or picture parameter set (H.264 7.3.2.1.1.1).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "bitstream/avc/syntax.h"

namespace bitstream {

/// Lists in coded order. One that selects the default matrix holds 8 throughout and has its flag set.
struct avc_scaling_lists {
  std::array<uint8_t, 6> UseDefaultScalingMatrix4x4Flag{};
  std::array<std::array<uint8_t, 16>, 6> ScalingList4x4{};
  std::array<uint8_t, 6> UseDefaultScalingMatrix8x8Flag{};
  std::array<std::array<uint8_t, 64>, 6> ScalingList8x8{};
};

void scaling_list_OP(CodecPass& s, std::span<uint8_t> list, uint8_t* use_default);
CODEC_OPERATIONS(scaling_list, kAvcSyntax);

/// Codes list `index` of the twelve; the first six are 4x4.
void AvcScalingList(CodecPass& s, avc_scaling_lists* lists, size_t index);

}  // namespace bitstream
