// Reserved bytes at the end of a descriptor, of which only the number is kept.
#pragma once

#include "bitstream/common/pass.h"

namespace bitstream {

/// They are held as zeros and written as `value`. No rendering shows them, but JSON input may ask for some.
inline void ReservedTail(Pass& s, const char* name, std::vector<uint8_t>& bytes, uint8_t value) {
  if (s.reading_json()) s.Rest(name, bytes);
  if (s.filling()) bytes.assign(s.reading() ? s.BytesLeft() : bytes.size(), 0);
  s.Stuffing(bytes.size(), value);
}

}  // namespace bitstream
