// Byte-stream framing and payload escaping, which H.264 and H.265 define alike in their Annex B.
#pragma once

#include <cstdint>

#include "spl/frame/bit_reader.h"

namespace SPL_H264 {

/// 3 for 00 00 01, 4 for 00 00 00 01, else 0.
uint8_t StartCodeLength(const uint8_t* data, uint32_t size);

/// How many of the `size` bytes from within a NAL unit still belong to it: those before the next start code
/// and the zeros that lead up to it.
uint32_t BytesInNalUnit(const uint8_t* data, uint32_t size);

/// A reader of NAL unit payload, which drops the emulation-prevention bytes.
inline SPL::BitstreamReader RbspReader(const uint8_t* data, uint32_t size) { return {data, size, true}; }

/// As `RbspReader`, but ends with the NAL unit, so that a truncated unit is not completed from the next one.
SPL::BitstreamReader BoundedRbspReader(const uint8_t* data, uint32_t size);

/// Copies `size` bytes, dropping every 03 behind 00 00, up to the first byte that follows a 00 00 01.
/// Returns the bytes read, that one included.
uint32_t RemoveEmulationPreventionUntilStartCode(const uint8_t* source, uint32_t size, uint8_t* target);

/// Copies all but the last four of min(size, limit) bytes, and returns that minimum.
uint32_t CopyAllButLastFour(const uint8_t* source, uint32_t size, uint8_t* target, uint32_t limit);

}  // namespace SPL_H264
