// What all AVC syntax functions share: bounds, NAL unit types, profiles and slice types.
#pragma once

#include <cstdint>

#include "bitstream/common/codec_pass.h"
#include "bitstream/common/log_sources.h"

namespace bitstream {

inline constexpr CodecSyntax kAvcSyntax{log_sources::kAvcHeadersImpl, true};

inline constexpr uint32_t AVC_SEQ_PARAMETER_SET_COUNT = 32;
inline constexpr uint32_t AVC_PIC_PARAMETER_SET_COUNT = 256;

/// The most delivery schedules of one HRD.
inline constexpr uint32_t kAvcMaxSchedules = 32;

/// The first index of whatever exists once for each HRD.
enum AvcHrdKind : uint8_t { kAvcNalHrd, kAvcVclHrd, kAvcHrdKinds };

/// H.264 Table 7-1.
enum AvcNalUnitType : uint8_t {
  AVC_NALU_SLICE = 1,
  AVC_NALU_PARTITION_A = 2,
  AVC_NALU_PARTITION_B = 3,
  AVC_NALU_PARTITION_C = 4,
  AVC_NALU_IDR = 5,
  AVC_NALU_SEI = 6,
  AVC_NALU_SPS = 7,
  AVC_NALU_PPS = 8,
  AVC_NALU_AUD = 9,
  AVC_NALU_END_OF_SEQUENCE = 10,
  AVC_NALU_END_OF_STREAM = 11,
  AVC_NALU_FILLER = 12,
  AVC_NALU_SPS_EX = 13,
  AVC_NALU_PREFIX = 14,
  AVC_NALU_SUBSET_SPS = 15,
  AVC_NALU_DEPTH_PARAMETER_SET = 16,
  AVC_NALU_RESERVED_17 = 17,
  AVC_NALU_RESERVED_18 = 18,
  AVC_NALU_AUXILIARY_SLICE = 19,
  AVC_NALU_SLICE_EXTENSION = 20,
  AVC_NALU_DEPTH_SLICE_EXTENSION = 21,
};

/// H.264 Table 7-6, less 5 where the coded value is 5 or more.
enum AvcSliceType : uint32_t { AVC_SLICE_P, AVC_SLICE_B, AVC_SLICE_I, AVC_SLICE_SP, AVC_SLICE_SI, AVC_SLICE_TOTAL };

constexpr uint32_t ReduceAvcSliceType(uint32_t coded) {
  return coded >= AVC_SLICE_TOTAL ? coded - AVC_SLICE_TOTAL : coded;
}

/// chroma_format_idc.
enum AvcChromaFormat : uint32_t { kAvcMonochrome, kAvcChroma420, kAvcChroma422, kAvcChroma444 };

/// profile_idc.
enum AvcProfile : uint8_t {
  kAvcCavlc444 = 44,
  kAvcBaseline = 66,
  kAvcMain = 77,
  kAvcScalableBaseline = 83,
  kAvcScalableHigh = 86,
  kAvcExtended = 88,
  kAvcHigh = 100,
  kAvcHigh10 = 110,
  kAvcMultiviewHigh = 118,
  kAvcHigh422 = 122,
  kAvcStereoHigh = 128,
  kAvcHigh444 = 244,
};

}  // namespace bitstream
