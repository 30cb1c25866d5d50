// The vectorised search for start codes that all parsers share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace platform {

/// The first 00 00 `third` that lies wholly in [begin, end), or `end`; 3 finds emulation prevention.
const uint8_t* FindZeroZero(const uint8_t* begin, const uint8_t* end, uint8_t third);

/// The first 00 00 01 that lies wholly in [begin, end), or `end`.
inline const uint8_t* FindStartCode(const uint8_t* begin, const uint8_t* end) { return FindZeroZero(begin, end, 1); }

namespace start_code {

/// The payload of a transport packet without adaptation field (ISO/IEC 13818-1, 2.4.3.2): most searches are of one
/// such payload, and most of those find nothing.
inline constexpr ptrdiff_t kPayloadSize = 184;

#ifdef __SSE2__
inline constexpr ptrdiff_t kLanes = 16;
inline constexpr size_t kPayloadLanes = kPayloadSize / kLanes;  // the windows that begin a whole lane apart
static_assert(kPayloadSize % kLanes != 0);

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

template <size_t... Window>
inline bool MayHoldPattern(const uint8_t* p, std::index_sequence<Window...> /*windows*/) {
  // Lane i of the lowest is zero where a window has a zero byte in lane i. Two zero bytes in a row lie in lanes i and
  // i + 1 of one window, or in lane 15 of one and lane 0 of the next, so without two such lanes side by side, taken
  // round, there is no pair. The last window begins 16 bytes before the end, and so holds the pairs that begin in it.
  __m128i lowest = Load(p + kPayloadSize - kLanes);
  ((lowest = _mm_min_epu8(lowest, Load(p + static_cast<ptrdiff_t>(Window) * kLanes))), ...);
  const auto zero = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(lowest, _mm_setzero_si128())));
  if ((zero & (zero >> 1 | zero << (kLanes - 1)) & 0xFFFF) == 0) return false;
  // Lane i of a pair is zero where both p[i] and p[i + 1] are. The last pair of windows covers every pair that a
  // pattern may begin with.
  const auto pair = [p](ptrdiff_t offset) { return _mm_or_si128(Load(p + offset), Load(p + offset + 1)); };
  __m128i pairs = pair(kPayloadSize - kLanes - 1);
  ((pairs = _mm_min_epu8(pairs, pair(static_cast<ptrdiff_t>(Window) * kLanes))), ...);
  return _mm_movemask_epi8(_mm_cmpeq_epi8(pairs, _mm_setzero_si128())) != 0;
}
#endif

/// Whether two zero bytes, which a pattern begins with, may start in the kPayloadSize bytes at p; reads no byte
/// beyond them. One test covers the whole payload, and a second only the few where it finds zero bytes in lanes side
/// by side, where the blocks of the search take three tests.
inline bool MayHoldPattern(const uint8_t* p) {
#ifdef __SSE2__
  return MayHoldPattern(p, std::make_index_sequence<kPayloadLanes>());
#else
  static_cast<void>(p);
  return true;
#endif
}

}  // namespace start_code

/// As `FindStartCode`, with the test that passes over a transport packet's payload inlined: for a caller that
/// searches one payload after another.
inline const uint8_t* FindStartCodeInPayload(const uint8_t* begin, const uint8_t* end) {
  if (end - begin == start_code::kPayloadSize && !start_code::MayHoldPattern(begin)) return end;
  return FindStartCode(begin, end);
}

}  // namespace platform
