// The fixed fields of a transport packet's adaptation field, without its private data (ISO/IEC 13818-1, 2.4.3.4).
// Twin of bitstream/mpeg2s/packets/adaptation_field.h: that one has the whole syntax to print and write, this one
// what the demultiplexer reads from every packet, without allocating.
#pragma once

#include <cstdint>

#include "spl/frame/header.h"

namespace SPL {
class FieldReader;
}

namespace SPL_TS {

/// A value means something only while its flag is set; otherwise it is left from an earlier packet.
class TSAdaptationField final : public SPL::BaseHeaderSimple {
 public:
  enum Flag : uint8_t {
    kDiscontinuity = 0x80,
    kRandomAccess = 0x40,
    kElementaryStreamPriority = 0x20,
    kPCR = 0x10,
    kOPCR = 0x08,
    kSplicingPoint = 0x04,
    kTransportPrivateData = 0x02,
    kExtension = 0x01,
  };

  void Reset() override {
    BaseHeaderSimple::Reset();
    adaptation_field_length = 0;
    flags = 0;
  }
  /// `data` starts at adaptation_field_length. A flagged member that does not fit the field loses its flag.
  bool Parse(const uint8_t* data, uint32_t size);
  bool Has(Flag flag) const { return (flags & flag) != 0; }

  uint8_t adaptation_field_length = 0;
  uint8_t flags = 0;
  uint64_t PCR = 0;   ///< 27 MHz.
  uint64_t OPCR = 0;  ///< 27 MHz.
  uint8_t splice_countdown = 0;
  uint8_t adaptation_field_extension_length = 0;
  bool ltw_flag = false;
  bool piecewise_rate_flag = false;
  bool seamless_splice_flag = false;
  bool ltw_valid_flag = false;
  uint16_t ltw_offset = 0;
  uint32_t piecewise_rate = 0;
  uint8_t splice_type = 0;

 private:
  bool ParseMembers(SPL::FieldReader& reader);
  bool ParseExtension(SPL::FieldReader& reader);
};

}  // namespace SPL_TS
