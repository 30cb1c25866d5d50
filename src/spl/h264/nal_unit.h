// The H.264 NAL unit header, and the two kinds of unit of which nothing more is read.
// Twin of bitstream/avc/nal_unit.h: that one has the whole syntax to print and write, this one what the demultiplexer
// needs.
#pragma once

#include <cstdint>

#include "spl/frame/header.h"

namespace SPL_H264 {

/// nal_unit_type (ISO/IEC 14496-10, Table 7-1).
enum NalUnitType : uint8_t {
  kNalUnspecified = 0,
  kNalSlice = 1,
  kNalIdrSlice = 5,
  kNalSei = 6,
  kNalSps = 7,
  kNalPps = 8,
  kNalAccessUnitDelimiter = 9,
  kNalFiller = 12,
  kNalPrefix = 14,
  kNalSubsetSps = 15,
  kNalSliceExtension = 20,
  kNalDepthSliceExtension = 21,
};

/// Base of all H.264 headers. Throughout, `Parse` takes a unit from its start code on and `ParseNal` from its
/// header byte on; `size` may reach beyond the unit.
class H264HdrNU : public SPL::BaseHeaderSimple {
 public:
  /// Accepts any unit of the types 1 to 21.
  virtual bool Parse(const uint8_t* data, uint32_t size);

  /// Stores the start code's length and the header byte's fields. `kNalUnspecified` accepts every type.
  bool ParseStartCode(const uint8_t* data, uint32_t size, uint8_t expected_type = kNalUnspecified);

  uint8_t start_code_length = 0;  ///< 0 until a unit has come with a start code.
  uint8_t nal_ref_idc = 0;
  uint8_t nal_unit_type = 0;

 protected:
  /// Stores the header byte's fields; false for another type or a set forbidden_zero_bit.
  bool ParseHeaderByte(const uint8_t* nal, uint32_t size, uint8_t expected_type = kNalUnspecified);

  /// The `Parse` of a header that has a `ParseNal`.
  template <class Header, class... Context>
  static bool ParseUnit(Header& header, uint8_t type, const uint8_t* data, uint32_t size, const Context&... context) {
    header.Reset();
    return header.ParseStartCode(data, size, type) &&
           header.ParseNal(data + header.start_code_length, size - header.start_code_length, context...);
  }
};

class H264HdrAccessUD : public H264HdrNU {
 public:
  bool Parse(const uint8_t* data, uint32_t size) override;
  bool ParseNal(const uint8_t* nal, uint32_t size);
};

class H264HdrFiller : public H264HdrNU {
 public:
  bool Parse(const uint8_t* data, uint32_t size) override;
};

}  // namespace SPL_H264
