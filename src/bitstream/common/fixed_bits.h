// Bits of a codec header that have only one right value, which a read checks.
#pragma once

#include "bitstream/common/codec_pass.h"

namespace bitstream {

/// Up to 8 reserved bits, all 1.
void ReservedOnes(CodecPass& s, unsigned bits);

/// Up to 32 reserved bits, all 0.
void ReservedZeros(CodecPass& s, unsigned bits);

/// A 1 bit and then 0 bits up to the byte boundary, under these names. Any other value fails with `code`.
void ClosingBits(CodecPass& s, const char* one_name, const char* zero_name, Result code);

}  // namespace bitstream
