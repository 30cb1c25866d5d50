#include "platform/start_code.h"

#include <bit>
#include <cstddef>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace platform {
namespace {

constexpr ptrdiff_t kPatternSize = 3;

#ifdef __SSE2__
constexpr ptrdiff_t kLanes = 16;
constexpr ptrdiff_t kWindowSize = kLanes + kPatternSize - 1;
/// What one test for pairs of zero bytes covers; a block without any starts no pattern.
constexpr ptrdiff_t kBlockSize = 4 * kLanes;

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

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

/// The payload of a transport packet without adaptation field (ISO/IEC 13818-1, 2.4.3.2): most searches are of one
/// such payload, and most of those find nothing.
constexpr ptrdiff_t kPayloadSize = 184;
constexpr size_t kPayloadLanes = kPayloadSize / kLanes;  // the windows that begin a whole lane apart
static_assert(kPayloadSize % 2 == 0 && kPayloadSize % kLanes != 0);

template <size_t... Window>
inline bool MayHoldPattern(const uint8_t* p, std::index_sequence<Window...> /*windows*/) {
  // As HasOddZero, over the whole payload at once. The last window begins at an even offset too.
  __m128i lowest = Load(p + kPayloadSize - kLanes);
  ((lowest = _mm_min_epu8(lowest, Load(p + static_cast<ptrdiff_t>(Window) * kLanes))), ...);
  const __m128i odd = _mm_or_si128(lowest, _mm_set1_epi16(0x00FF));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(odd, _mm_setzero_si128())) == 0) return false;
  // As HasZeroPair; the last pair of windows covers every pair that a pattern may begin with.
  const auto pair = [p](ptrdiff_t offset) { return _mm_or_si128(Load(p + offset), Load(p + offset + 1)); };
  __m128i pairs = pair(kPayloadSize - kLanes - 1);
  ((pairs = _mm_min_epu8(pairs, pair(static_cast<ptrdiff_t>(Window) * kLanes))), ...);
  return _mm_movemask_epi8(_mm_cmpeq_epi8(pairs, _mm_setzero_si128())) != 0;
}

/// Whether two zero bytes, which a pattern begins with, start anywhere in the kPayloadSize bytes at p; reads no
/// byte beyond them. With one test for the whole payload, and a second for a quarter of them, where the blocks
/// below take three.
inline bool MayHoldPattern(const uint8_t* p) { return MayHoldPattern(p, std::make_index_sequence<kPayloadLanes>()); }
#endif

}  // namespace

const uint8_t* FindZeroZero(const uint8_t* begin, const uint8_t* end, uint8_t third) {
#ifdef __SSE2__
  if (end - begin == kPayloadSize && !MayHoldPattern(begin)) return end;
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
