// The parsers of the formats whose headers start with the prefix 00 00 01.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/start_code.h"
#include "spl/frame/parser.h"

namespace SPL {

inline constexpr uint32_t kStartCodePrefixSize = 3;
/// The prefix and the byte that says what follows.
inline constexpr uint32_t kStartCodeSize = 4;

constexpr bool IsStartCodePrefix(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }

/// Whether `size` bytes begin with the prefix and `code`.
constexpr bool IsStartCode(const uint8_t* data, uint32_t size, uint8_t code) {
  return size >= kStartCodeSize && IsStartCodePrefix(data) && data[kStartCodePrefixSize] == code;
}

class StartCodeParser : public BaseParserSimple {
 public:
  using BaseParserSimple::BaseParserSimple;

  bool IsHeaderAt(const uint8_t* p) const final { return IsStartCodePrefix(p); }

 protected:
  // Inline, so that the loop of a processor that knows its parser runs without a call per header.
  const uint8_t* Scan(const uint8_t* first, const uint8_t* last) const final {
    if (IsPrefixAt(first)) return std::min(first, last);
    return std::min(platform::FindStartCode(first, BufferEnd()), last);
  }

  /// Callers that found the first header themselves hand it over at the scan position: one look spares the search.
  bool IsPrefixAt(const uint8_t* p) const { return BufferEnd() - p >= kStartCodePrefixSize && IsStartCodePrefix(p); }
};

/// Finds 00 00 00 01 at its first zero, as the byte streams of H.264 and H.265 (Annex B) want it.
class AnnexBParser : public BaseParserSimple {
 public:
  using BaseParserSimple::BaseParserSimple;

  bool IsHeaderAt(const uint8_t* p) const final {
    return IsStartCodePrefix(p) || (p[0] == 0 && IsStartCodePrefix(p + 1));
  }

 protected:
  const uint8_t* Scan(const uint8_t* first, const uint8_t* last) const final {
    const uint8_t* prefix = platform::FindStartCode(first, BufferEnd());
    if (prefix != BufferEnd() && prefix != first && prefix[-1] == 0) --prefix;
    return std::min(prefix, last);
  }
};

}  // namespace SPL
