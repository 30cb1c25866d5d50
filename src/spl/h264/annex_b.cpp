#include "spl/h264/annex_b.h"

#include <algorithm>

#include "platform/start_code.h"

namespace SPL_H264 {

uint8_t StartCodeLength(const uint8_t* data, uint32_t size) {
  if (size < 3 || data[0] != 0 || data[1] != 0) return 0;
  if (data[2] == 1) return 3;
  return size > 3 && data[2] == 0 && data[3] == 1 ? 4 : 0;
}

uint32_t BytesInNalUnit(const uint8_t* data, uint32_t size) {
  const uint8_t* end = platform::FindStartCode(data, data + size);
  if (end == data + size) return size;
  while (end != data && end[-1] == 0) --end;
  return static_cast<uint32_t>(end - data);
}

SPL::BitstreamReader BoundedRbspReader(const uint8_t* data, uint32_t size) {
  return RbspReader(data, BytesInNalUnit(data, size));
}

uint32_t RemoveEmulationPreventionUntilStartCode(const uint8_t* source, uint32_t size, uint8_t* target) {
  for (uint32_t i = 0; i < size; ++i) {
    if (i >= 3 && StartCodeLength(source + i - 3, 3) != 0) return i + 1;
    const bool escape = i >= 2 && source[i] == 3 && source[i - 1] == 0 && source[i - 2] == 0;
    if (!escape) *target++ = source[i];
  }
  return size;
}

uint32_t CopyAllButLastFour(const uint8_t* source, uint32_t size, uint8_t* target, uint32_t limit) {
  const uint32_t count = std::min(size, limit);
  if (count > 4) std::copy_n(source, count - 4, target);
  return count;
}

}  // namespace SPL_H264
