#include "platform/start_code.h"

#include <bit>
#include <cstddef>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace platform {
namespace {

constexpr ptrdiff_t kPatternSize = 3;

#ifdef __SSE2__
constexpr ptrdiff_t kLanes = 16;
constexpr ptrdiff_t kWindowSize = kLanes + kPatternSize - 1;

/// Bit i is set when the pattern starts at p[i]. Reads kWindowSize bytes.
inline unsigned MatchWindow(const uint8_t* p, __m128i third) {
  const auto load = [p](int offset) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset)); };
  const __m128i difference = _mm_or_si128(_mm_or_si128(load(0), load(1)), _mm_xor_si128(load(2), third));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(difference, _mm_setzero_si128()));
}
#endif

}  // namespace

const uint8_t* FindZeroZero(const uint8_t* begin, const uint8_t* end, uint8_t third) {
#ifdef __SSE2__
  if (end - begin >= kWindowSize) {
    const __m128i pattern = _mm_set1_epi8(static_cast<char>(third));
    const uint8_t* const last = end - kWindowSize;
    for (const uint8_t* p = begin; p < last; p += kLanes) {
      if (const unsigned found = MatchWindow(p, pattern)) return p + std::countr_zero(found);
    }
    // The last window overlaps the one before, which saves a scalar tail on every packet.
    const unsigned found = MatchWindow(last, pattern);
    return found ? last + std::countr_zero(found) : end;
  }
#endif
  for (const uint8_t* p = begin; end - p >= kPatternSize; ++p) {
    if (p[0] == 0 && p[1] == 0 && p[2] == third) return p;
  }
  return end;
}

const uint8_t* FindStartCode(const uint8_t* begin, const uint8_t* end) { return FindZeroZero(begin, end, 1); }

}  // namespace platform
