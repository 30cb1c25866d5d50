// LOAS frames packed by hand (ISO/IEC 14496-3, 1.7.3), for streams whose configuration no encoder writes.
#pragma once

#include "support/bytes.h"

namespace test {

/// A frame of one stream that carries its StreamMuxConfig: `config` is the AudioSpecificConfig, of a whole number of
/// bytes, and `payload` the stream's only subframe.
Bytes LoasFrame(ByteSpan config, ByteSpan payload);

}  // namespace test
