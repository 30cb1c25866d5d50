// The two forms in which the parsers use CRC-32/MPEG-2.
#pragma once

#include <cstdint>
#include <span>

#include "platform/crc32.h"

namespace SPL {

inline constexpr size_t kCrc32Size = 4;

/// True when `bytes` end in their own CRC_32.
inline bool Crc32Mpeg2Check(std::span<const uint8_t> bytes) { return platform::Crc32Mpeg2(bytes) == 0; }

inline uint32_t Crc32Inverted(std::span<const uint8_t> bytes) { return ~platform::Crc32Mpeg2(bytes); }

}  // namespace SPL
