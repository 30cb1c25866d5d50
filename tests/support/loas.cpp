#include "support/loas.h"

#include <algorithm>

namespace test {

Bytes LoasFrame(ByteSpan config, ByteSpan payload) {
  BitPacker element;
  // useSameStreamMux 0; audioMuxVersion 0, allStreamsSameTimeFraming 1, one subframe, program and layer.
  element.Bits(1, 0).Bits(15, 0x2000).Raw(config);
  // frameLengthType 0 with latmBufferFullness, no other data and no CRC.
  element.Bits(3, 0).Bits(8, 0xFF).Bits(2, 0);
  for (size_t left = payload.size();; left -= 255) {
    element.Bits(8, std::min<size_t>(left, 255));
    if (left < 255) break;
  }
  const Bytes body = element.Raw(payload).Align().bytes();
  return Join({BitPacker().Bits(11, 0x2B7).Bits(13, body.size()).bytes(), body});
}

}  // namespace test
