// The vectorised search for start codes that all parsers share.
#pragma once

#include <cstdint>

namespace platform {

/// The first 00 00 `third` that lies wholly in [begin, end), or `end`; 3 finds emulation prevention.
const uint8_t* FindZeroZero(const uint8_t* begin, const uint8_t* end, uint8_t third);

/// The first 00 00 01 that lies wholly in [begin, end), or `end`.
inline const uint8_t* FindStartCode(const uint8_t* begin, const uint8_t* end) { return FindZeroZero(begin, end, 1); }

}  // namespace platform
