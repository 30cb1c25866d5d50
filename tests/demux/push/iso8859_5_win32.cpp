/*
 * Converts ISO 8859-5 bytes to a wide string with MultiByteToWideChar, whose result of 0 fails the
 * calling test.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "demux/push/iso8859_5.h"

namespace test {

namespace {
constexpr UINT kIso8859_5 = 28595;
}  // namespace

std::wstring FromIso8859_5(ByteSpan text) {
  std::wstring wide(text.size(), L'\0');
  const int converted = MultiByteToWideChar(kIso8859_5, 0, reinterpret_cast<const char*>(text.data()),
                                            static_cast<int>(text.size()), wide.data(), static_cast<int>(wide.size()));
  // Empty text fails too, as the function rejects a length of 0.
  EXPECT_GT(converted, 0);
  wide.resize(converted > 0 ? static_cast<size_t>(converted) : 0);
  return wide;
}

}  // namespace test
