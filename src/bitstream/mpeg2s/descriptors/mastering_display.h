// The mastering display metadata that the JPEG 2000 and JPEG XS video descriptors share.
#pragma once

#include "bitstream/common/pass.h"

namespace bitstream {

// Plain data meant as a second base, with no tag or length. `JxsVideoDescriptor` fills it with a
// braced list, so the order of members matters.
struct MasteringDisplayFields {
  uint16_t X_c0{};
  uint16_t Y_c0{};
  uint16_t X_c1{};
  uint16_t Y_c1{};
  uint16_t X_c2{};
  uint16_t Y_c2{};
  uint16_t X_wp{};
  uint16_t Y_wp{};
  uint32_t L_max{};
  uint32_t L_min{};
  uint16_t MaxCLL{};
  uint16_t MaxFALL{};

  // Takes 28 bytes: ten fields of two bytes and two of four. The caller tests its own flag first,
  // as nothing here records presence.
  void MasteringDisplaySyntax(Pass& s) {
    s.Bits(16, FIELD(X_c0));
    s.Bits(16, FIELD(Y_c0));
    s.Bits(16, FIELD(X_c1));
    s.Bits(16, FIELD(Y_c1));
    s.Bits(16, FIELD(X_c2));
    s.Bits(16, FIELD(Y_c2));
    s.Bits(16, FIELD(X_wp));
    s.Bits(16, FIELD(Y_wp));
    s.Bits(32, FIELD(L_max));
    s.Bits(32, FIELD(L_min));
    s.Bits(16, FIELD(MaxCLL));
    s.Bits(16, FIELD(MaxFALL));
  }
  bool operator==(const MasteringDisplayFields&) const = default;
};

}  // namespace bitstream
