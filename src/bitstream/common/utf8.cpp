/*
 * Checks, counts and converts UTF-8 by taking one code point after another off the front of a
 * view, and stops at the first malformed sequence.
 */
#include "bitstream/common/utf8.h"

#include <optional>

#include "platform/text.h"

namespace bitstream {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";
constexpr char32_t kHighSurrogate = 0xD800;
constexpr char32_t kLowSurrogate = 0xDC00;
constexpr char32_t kFirstSupplementary = 0x10000;

/// Tells a malformed sequence from a replacement character that the text really holds.
std::optional<char32_t> TakeValidCodePoint(std::string_view& utf8) {
  // Looked up before the call below, which moves the view past the sequence.
  const bool literal = utf8.starts_with(kReplacementUtf8);
  const char32_t character = platform::TakeCodePoint(utf8);
  return character != kReplacement || literal ? std::optional(character) : std::nullopt;
}

}  // namespace

void AppendPackedUtf8(std::string& text, uint32_t packed) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    // The whole shifted value is tested, so only leading zero bytes are dropped: 0xC3A9 appends C3
    // and A9. A `packed` of 0 still appends one NUL.
    if (packed >> shift != 0 || shift == 0) text += static_cast<char>(packed >> shift);
  }
}

bool Utf8CountCodePoints(std::string_view utf8, size_t& count) {
  for (count = 0; !utf8.empty(); ++count) {
    if (!TakeValidCodePoint(utf8)) return false;
  }
  return true;
}

bool Utf8ToUtf16(std::string_view utf8, std::span<char16_t> units) {
  size_t used = 0;
  const auto put = [&](char32_t unit) {
    // Counting goes on when the span is full, and the last line then reports the lack of room.
    if (used < units.size()) units[used] = static_cast<char16_t>(unit);
    ++used;
  };
  while (!utf8.empty()) {
    const std::optional<char32_t> character = TakeValidCodePoint(utf8);
    if (!character) return false;
    if (*character < kFirstSupplementary) {
      put(*character);
    } else {
      // U+1F600 becomes D83D DE00. The low half needs no subtraction, since 0x10000 has no bits
      // among the lowest ten.
      put(kHighSurrogate | (*character - kFirstSupplementary) >> 10);
      put(kLowSurrogate | (*character & 0x3FF));
    }
  }
  put(0);
  return used <= units.size();
}

}  // namespace bitstream
