#include <gtest/gtest.h>

#include "platform/crc32.h"
#include "platform/start_code.h"
#include "platform/text.h"
#include "support/transport.h"

namespace platform {
namespace {

TEST(StartCode, IsFoundAtEveryOffsetOfEverySize) {
  for (size_t size = 0; size < 70; ++size) {
    const test::Bytes zeros(size);
    EXPECT_EQ(FindStartCode(zeros.data(), zeros.data() + size), zeros.data() + size);
    for (size_t offset = 0; offset + 3 <= size; ++offset) {
      test::Bytes bytes = zeros;
      bytes[offset + 2] = bytes.back() = 1;
      EXPECT_EQ(FindStartCode(bytes.data(), bytes.data() + size), bytes.data() + offset);
      EXPECT_EQ(FindZeroZero(bytes.data(), bytes.data() + size, 3), bytes.data() + size);
    }
  }
}

TEST(Crc32, GivesTheCheckValueAndZeroOverAWholeSection) {
  EXPECT_EQ(Crc32Mpeg2(test::Ascii("123456789")), 0x0376E6E7u);
  EXPECT_EQ(Crc32Mpeg2(test::Ascii("456789"), Crc32Mpeg2(test::Ascii("123"))), 0x0376E6E7u);
  EXPECT_EQ(Crc32Mpeg2(test::WithCrc(test::RandomBytes(1021))), 0u);
}

TEST(Text, ConvertsEveryLengthOfSequenceAndReplacesMalformedOnes) {
  EXPECT_EQ(ToWide("a\u00E9\u20AC\U0001F4FA"), L"a\u00E9\u20AC\U0001F4FA");
  EXPECT_EQ(ToUtf8(L"a\u00E9\u20AC\U0001F4FA"), "a\u00E9\u20AC\U0001F4FA");
  for (const char* malformed : {"\x80", "\xC0\xAF", "\xE2\x82", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"}) {
    EXPECT_EQ(ToWide(std::string(malformed) + "z"), L"\uFFFDz");
  }
  EXPECT_EQ(ToUtf8(std::wstring(1, 0xD800) + L"z"), "\uFFFDz");
}

}  // namespace
}  // namespace platform
