// What all HEVC syntax functions share: bounds, NAL unit types and slice types.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "bitstream/common/codec_pass.h"
#include "bitstream/common/log_sources.h"

namespace bitstream {

inline constexpr CodecSyntax kHevcSyntax{log_sources::kHevcHeadersImpl, true};

/// For what stands outside a NAL unit's payload, and so has no emulation prevention.
inline constexpr CodecSyntax kHevcRawSyntax{log_sources::kHevcDecoderConfig, false};

inline constexpr uint32_t HEVC_VIDEO_PARAMETER_SET_COUNT = 16;
inline constexpr uint32_t HEVC_SEQ_PARAMETER_SET_COUNT = 16;
inline constexpr uint32_t HEVC_PIC_PARAMETER_SET_COUNT = 64;

/// As many as a three-bit field can count.
inline constexpr uint32_t kHevcMaxSubLayers = 8;
/// The most pictures in the picture buffer, and so in any reference picture set or list.
inline constexpr uint32_t kHevcMaxPictures = 16;
inline constexpr uint32_t kHevcMaxLongTermEntries = 32;

template <class T>
using HevcPerSubLayer = std::array<T, kHevcMaxSubLayers>;
template <class T>
using HevcPerPicture = std::array<T, kHevcMaxPictures>;
template <class T>
using HevcPerLongTermEntry = std::array<T, kHevcMaxLongTermEntries>;

/// H.265 Table 7-1.
enum HevcNalUnitType : uint8_t {
  HEVC_NALU_TRAIL_N = 0,
  HEVC_NALU_TRAIL_R = 1,
  HEVC_NALU_RADL_N = 6,
  HEVC_NALU_RADL_R = 7,
  HEVC_NALU_RASL_N = 8,
  HEVC_NALU_RASL_R = 9,
  HEVC_NALU_BLA_W_LP = 16,
  HEVC_NALU_BLA_W_RADL = 17,
  HEVC_NALU_BLA_N_LP = 18,
  HEVC_NALU_IDR_W_RADL = 19,
  HEVC_NALU_IDR_N_LP = 20,
  HEVC_NALU_CRA = 21,
  HEVC_NALU_RSV_IRAP_23 = 23,
  HEVC_NALU_VPS = 32,
  HEVC_NALU_SPS = 33,
  HEVC_NALU_PPS = 34,
  HEVC_NALU_AUD = 35,
  HEVC_NALU_END_OF_SEQUENCE = 36,
  HEVC_NALU_END_OF_BITSTREAM = 37,
  HEVC_NALU_FILLER = 38,
  HEVC_NALU_PREFIX_SEI = 39,
  HEVC_NALU_SUFFIX_SEI = 40,
  HEVC_NALU_UNSPECIFIED_62 = 62,
};

/// H.265 Table 7-7.
enum HevcSliceType : uint32_t { HEVC_SLICE_B, HEVC_SLICE_P, HEVC_SLICE_I };

/// chroma_format_idc.
enum HevcChromaFormat : uint32_t { kHevcMonochrome, kHevcChroma420, kHevcChroma422, kHevcChroma444 };

/// Ceil(Log2(value)), and 0 for 0.
constexpr unsigned hevc_ceil_log2(uint32_t value) {
  return value > 1 ? static_cast<unsigned>(std::bit_width(value - 1)) : 0;
}

/// A field of 33 to 64 bits.
inline void LongField(CodecPass& s, unsigned bits, const char* name, uint64_t& value) {
  auto high = static_cast<uint32_t>(value >> 32);
  auto low = static_cast<uint32_t>(value);
  s.Bits(bits - 32, name, high);
  s.Bits(32, name, low);
  value = uint64_t{high} << 32 | low;
}

/// Read: passes over extension data, up to the rbsp_stop_one_bit.
inline void rbsp_seek_stop_bit(BitstreamContext& context) {
  const BitPosition stop = FindStopBit(context);
  context.cursor = stop.byte;
  context.bit_pos = stop.bit;
}

/// Flags or bits that announce extension data, which a read skips and the other passes leave out.
class HevcExtensionData {
 public:
  HevcExtensionData(CodecPass& s, unsigned bits, const char* name) : s_(s) { s.Bits(bits, name, announced_); }

  void Skip() const {
    if (announced_ && s_.ok()) rbsp_seek_stop_bit(s_.context());
  }

 private:
  CodecPass& s_;
  uint8_t announced_ = 0;
};

}  // namespace bitstream

/// `FIELD` of one of two members, for syntax that the standard spells out twice under different names.
#define EITHER_FIELD(first, a, b) (first) ? #a : #b, (first) ? (a) : (b)
