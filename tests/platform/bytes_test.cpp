#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

#include "platform/crc32.h"
#include "platform/start_code.h"
#include "platform/text.h"
#include "support/transport.h"

namespace platform {
namespace {

TEST(StartCode, IsFoundAtEveryOffsetOfEverySize) {
  // Each buffer ends where its bytes do, so that a read beyond them shows; 184 is a transport packet's payload.
  std::vector<size_t> sizes(70);
  std::iota(sizes.begin(), sizes.end(), 0);
  sizes.push_back(184);
  for (const size_t size : sizes) {
    const test::Bytes zeros(size);
    EXPECT_EQ(FindStartCode(zeros.data(), zeros.data() + size), zeros.data() + size);
    for (size_t offset = 0; offset + 3 <= size; ++offset) {
      test::Bytes bytes = zeros;
      bytes[offset + 2] = bytes.back() = 1;
      EXPECT_EQ(FindStartCode(bytes.data(), bytes.data() + size), bytes.data() + offset);
      EXPECT_EQ(FindStartCodeInPayload(bytes.data(), bytes.data() + size), bytes.data() + offset);
      EXPECT_EQ(FindZeroZero(bytes.data(), bytes.data() + size, 3), bytes.data() + size);
    }
  }
}

/// What the scanner must return, found byte by byte.
const uint8_t* FindPlainly(const uint8_t* begin, const uint8_t* end, uint8_t third) {
  for (const uint8_t* p = begin; end - p >= 3; ++p) {
    if (p[0] == 0 && p[1] == 0 && p[2] == third) return p;
  }
  return end;
}

TEST(StartCode, IsFoundWhereAPlainSearchFindsItAtEveryOffsetAndAlignment) {
  constexpr size_t kLongest = 140;  // two blocks of the vector search and its tail
  constexpr size_t kPayload = 184;  // a transport packet's payload, which is searched as a whole
  constexpr size_t kAlignments = 32;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> nonzero(1, 255);
  std::bernoulli_distribution sown(1.0 / 16);  // lone zeros, pairs and runs, most of them no pattern
  test::Bytes buffer(kAlignments + kPayload + 1);
  std::vector<size_t> sizes(kLongest + 1);
  std::iota(sizes.begin(), sizes.end(), 0);
  sizes.insert(sizes.end(), {kPayload - 1, kPayload, kPayload + 1});
  for (const size_t size : sizes) {
    for (size_t alignment = 0; alignment < kAlignments; ++alignment) {
      uint8_t* const begin = buffer.data() + alignment;
      uint8_t* const end = begin + size;
      // The last round plants nothing, so that the search may also run to the end.
      for (size_t planted = 0; planted <= size; ++planted) {
        for (uint8_t& byte : buffer) byte = sown(random) ? 0 : static_cast<uint8_t>(nonzero(random));
        for (const uint8_t third : {uint8_t{1}, uint8_t{3}, uint8_t{0}}) {
          if (planted + 3 <= size) {
            begin[planted] = begin[planted + 1] = 0;
            begin[planted + 2] = third;
          }
          const auto where = [&] {
            return testing::Message() << size << " bytes at " << alignment << ", planted at " << planted
                                      << ", third byte " << int{third};
          };
          ASSERT_EQ(FindZeroZero(begin, end, third), FindPlainly(begin, end, third)) << where();
          if (third == 1) {
            ASSERT_EQ(FindStartCode(begin, end), FindPlainly(begin, end, 1)) << where();
            ASSERT_EQ(FindStartCodeInPayload(begin, end), FindPlainly(begin, end, 1)) << where();
          }
        }
      }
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
