// The time stamps and clock references of ISO/IEC 13818-1, as parts of a syntax function.
#pragma once

#include "bitstream/common/pass.h"

namespace bitstream {

/// 27 MHz ticks in one of 90 kHz.
inline constexpr uint64_t kTicksPerBase = 300;
/// The bytes of a PCR on the wire.
inline constexpr size_t kPcrSize = 6;

/// A PTS, DTS or DTS_next_AU after its four-bit prefix: 33 bits of 90 kHz in three parts, each with a marker bit.
/// A failed Read leaves `value` alone.
void pts_dts_OP(Pass& s, const char* name, uint64_t& value);

/// A PCR or OPCR or, with `escr`, an ESCR after its two reserved bits, as one 27 MHz count.
/// A failed Read leaves `value` alone.
void PCR_OP(Pass& s, const char* name, uint64_t& value, bool escr = false);

}  // namespace bitstream
