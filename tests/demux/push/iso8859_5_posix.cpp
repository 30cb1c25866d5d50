/*
 * Converts ISO 8859-5 bytes to a wide string through iconv, and fails the calling test if iconv
 * reports an error.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include "demux/push/iso8859_5.h"

namespace test {

std::wstring FromIso8859_5(ByteSpan text) {
  const iconv_t converter = iconv_open("WCHAR_T", "ISO-8859-5");
  std::wstring wide(text.size(), L'\0');
  auto* in = reinterpret_cast<char*>(const_cast<uint8_t*>(text.data()));
  auto* out = reinterpret_cast<char*>(wide.data());
  size_t in_left = text.size();
  size_t out_left = wide.size() * sizeof(wchar_t);
  const size_t converted = iconv(converter, &in, &in_left, &out, &out_left);
  iconv_close(converter);
  EXPECT_NE(converted, static_cast<size_t>(-1));
  // iconv lowers out_left by the bytes it wrote, so what is left counts unused characters.
  wide.resize(wide.size() - out_left / sizeof(wchar_t));
  return wide;
}

}  // namespace test
