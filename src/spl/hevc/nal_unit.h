// The HEVC NAL unit header, and the access unit delimiter, of which nothing more is read.
// Twin of bitstream/hevc/nal_unit.h: that one has the whole syntax to print and write, this one what the demultiplexer
// needs.
#pragma once

#include <cstdint>
#include <optional>

#include "spl/frame/bit_reader.h"
#include "spl/frame/header.h"

namespace SPL_HEVC {

/// nal_unit_type (ITU-T H.265, Table 7-1).
enum NalUnitType : int32_t {
  kNalRaslR = 9,
  kNalBlaWLp = 16,
  kNalIdrWRadl = 19,
  kNalIdrNLp = 20,
  kNalCra = 21,
  kNalVps = 32,
  kNalSps = 33,
  kNalPps = 34,
  kNalAccessUnitDelimiter = 35,
  kNalPrefixSei = 39,
  kNalSuffixSei = 40,
};

/// Base of all HEVC headers. Every parse takes a unit from its start code on; `size` may reach beyond the unit.
class HEVCNalUnit : public SPL::BaseHeaderSimple {
 public:
  /// 3, 4, or 0 without a start code.
  static uint8_t GetStartCodeLength(const uint8_t* data, uint32_t size);
  /// Neither includes the reserved types.
  static constexpr bool IsIRAP(int32_t type) { return type >= kNalBlaWLp && type <= kNalCra; }
  static constexpr bool IsVCL(int32_t type) { return (type >= 0 && type <= kNalRaslR) || IsIRAP(type); }

  /// Clears the valid flag. Returns the first byte of the payload; null without a start code, for a set
  /// forbidden_zero_bit and for layers from 32 up.
  const uint8_t* ParseHeader(const uint8_t* data, uint32_t size);

  int32_t nal_unit_type = 0;
  uint8_t start_code_length = 0;

 protected:
  /// `ParseHeader`, then a reader that ends with the unit; none for a unit of another type.
  std::optional<SPL::BitstreamReader> OpenPayload(const uint8_t* data, uint32_t size, NalUnitType type);
};

class HEVCHdrAccessUD : public HEVCNalUnit {
 public:
  bool Parse(const uint8_t* data, uint32_t size);
};

}  // namespace SPL_HEVC
