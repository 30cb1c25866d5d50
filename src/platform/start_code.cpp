#include "platform/start_code.h"

#include <bit>
#include <cstddef>

namespace platform {
namespace {

constexpr ptrdiff_t kPatternSize = 3;

#ifdef __SSE2__
using start_code::kLanes;
using start_code::Load;
constexpr ptrdiff_t kWindowSize = kLanes + kPatternSize - 1;
/// What one test for pairs of zero bytes covers; a block without any starts no pattern.
constexpr ptrdiff_t kBlockSize = 4 * kLanes;

/// Bit i is set when the pattern starts at p[i]. Reads kWindowSize bytes.
inline unsigned MatchWindow(const uint8_t* p, __m128i third) {
  const __m128i difference = _mm_or_si128(_mm_or_si128(Load(p), Load(p + 1)), _mm_xor_si128(Load(p + 2), third));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(difference, _mm_setzero_si128()));
}

/// Whether any of the kBlockSize bytes at p that lie at an odd offset is zero. Two neighbouring bytes always include
/// one at an odd offset, so without one no two zero bytes start in the block. Reads kBlockSize bytes.
inline bool HasOddZero(const uint8_t* p) {
  const __m128i lowest =
      _mm_min_epu8(_mm_min_epu8(Load(p), Load(p + kLanes)), _mm_min_epu8(Load(p + 2 * kLanes), Load(p + 3 * kLanes)));
  // Each 16-bit lane holds an even byte, then an odd one: the even ones are set, so that only odd zeros are found.
  const __m128i odd = _mm_or_si128(lowest, _mm_set1_epi16(0x00FF));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(odd, _mm_setzero_si128())) != 0;
}

/// Whether two zero bytes start at any of the kBlockSize bytes at p. Reads kBlockSize + 1 bytes.
inline bool HasZeroPair(const uint8_t* p) {
  // Lane i of a pair is zero where both p[i] and p[i + 1] are.
  const auto pair = [p](ptrdiff_t offset) { return _mm_or_si128(Load(p + offset), Load(p + offset + 1)); };
  const __m128i low = _mm_min_epu8(pair(0), pair(kLanes));
  const __m128i high = _mm_min_epu8(pair(2 * kLanes), pair(3 * kLanes));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(low, high), _mm_setzero_si128())) != 0;
}

#endif

}  // namespace

const uint8_t* FindZeroZero(const uint8_t* begin, const uint8_t* end, uint8_t third) {
#ifdef __SSE2__
  if (end - begin >= kWindowSize) {
    const __m128i pattern = _mm_set1_epi8(static_cast<char>(third));
    const uint8_t* p = begin;
    // Coded data hold few zero bytes and fewer pairs of them, so most blocks are passed over with one load per 16
    // bytes, and most of the rest with two, not three: a transport packet's payload in three tests. MPEG video holds
    // many single zeros, half of which the first test lets by.
    // Each block is followed by the bytes that complete a pattern which starts in it.
    const uint8_t* const blocks_end = begin + (end - begin - (kPatternSize - 1)) / kBlockSize * kBlockSize;
    for (; p < blocks_end; p += kBlockSize) {
      if (!HasOddZero(p) || !HasZeroPair(p)) [[likely]] {
        continue;
      }
      for (const uint8_t* window = p; window < p + kBlockSize; window += kLanes) {
        if (const unsigned found = MatchWindow(window, pattern)) return window + std::countr_zero(found);
      }
    }
    // The tail is tested as a block that reaches back into searched bytes, since fewer than
    // kBlockSize + kPatternSize - 1 of them are left.
    if (end - begin > kBlockSize && (!HasOddZero(end - kBlockSize - 1) || !HasZeroPair(end - kBlockSize - 1))) {
      return end;
    }
    const uint8_t* const last = end - kWindowSize;
    for (; p < last; p += kLanes) {
      if (const unsigned found = MatchWindow(p, pattern)) return p + std::countr_zero(found);
    }
    // The last window overlaps the one before, which saves a scalar tail on every packet. Where it reaches back
    // into bytes that were searched, it finds nothing there.
    const unsigned found = MatchWindow(last, pattern);
    return found ? last + std::countr_zero(found) : end;
  }
#endif
  for (const uint8_t* p = begin; end - p >= kPatternSize; ++p) {
    if (p[0] == 0 && p[1] == 0 && p[2] == third) return p;
  }
  return end;
}

}  // namespace platform
