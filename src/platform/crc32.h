// The CRC that protects MPEG-2 sections (ISO/IEC 13818-1, Annex A).
#pragma once

#include <cstdint>
#include <span>

namespace platform {

inline constexpr uint32_t kCrc32Start = 0xFFFFFFFF;

/// Continues `crc` over `bytes`. A whole section, its CRC_32 included, gives 0.
uint32_t Crc32Mpeg2(std::span<const uint8_t> bytes, uint32_t crc = kCrc32Start);

}  // namespace platform
