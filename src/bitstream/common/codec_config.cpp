#include "bitstream/common/codec_config.h"

#include <charconv>

namespace bitstream {

BitstreamContext BitstreamContextFromHex(const char* text, std::vector<uint8_t>& buffer) try {
  buffer.clear();
  for (size_t digits = 0; text && *text; ++text) {
    uint8_t digit = 0;
    if (std::from_chars(text, text + 1, digit, 16).ec == std::errc()) {
      if (digits++ % 2 == 0) buffer.push_back(0);
      buffer.back() = static_cast<uint8_t>(buffer.back() << 4 | digit);
    } else if ((*text >= 'a' && *text <= 'z') || (*text >= 'A' && *text <= 'Z')) {
      buffer.clear();
      return {};
    }
  }
  return buffer.empty() ? BitstreamContext{} : ReadContext(buffer);
} catch (const std::bad_alloc&) {
  return {};
}

}  // namespace bitstream
