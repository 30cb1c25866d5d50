// Hands the packet payloads of one PID to a program stream as PES packets.
#pragma once

#include <cstdint>

#include "spl/ps/program_stream.h"

namespace SPL_TS {

/// A PES packet whose header does not parse is dropped whole, and the next one is marked as a discontinuity.
/// Padding packets are dropped without a mark. Dropping counts as success. A unit start without a start code
/// continues the PES packet under way.
class PesFeeder {
 public:
  /// The payload of a packet with payload_unit_start_indicator. Its event has the unit-start flag.
  bool Start(SPL_PS::PSProgramStream& target, uint64_t position, const uint8_t* data, uint32_t size,
             bool discontinuity);

  /// `Target` is a `PSProgramStream`, by its own type, so that a final `OnData` is called directly.
  template <class Target>
  bool Continue(Target& target, uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity) {
    if (dropping_) [[unlikely]] {
      data_lost_ |= discontinuity;
      return true;
    }
    SPL::SkipInfo skip;
    return target.OnData(position, data, size, &skip, discontinuity);
  }

  void Reset() { *this = {}; }

 private:
  bool dropping_ = false;
  bool open_ = false;  // a PES packet is under way
  bool data_lost_ = false;
};

}  // namespace SPL_TS
