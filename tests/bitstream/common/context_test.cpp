/*
 * Checks the bit reader and writer against an independent packer, at each width from 1 to 64 and
 * each offset within a byte, and then at the end of the data. Note the argument order: WriteBits
 * takes the width before the value, WriteBits64 the value before the width.
 */
#include "bitstream/common/context.h"

#include <gtest/gtest.h>

#include "support/bytes.h"

namespace bitstream {
namespace {

constexpr uint64_t kPattern = 0xD2B4'96E1'7C35'A98F;

TEST(BitAccess, AgreesWithAnIndependentPackerAtEveryWidthAndOffset) {
  for (unsigned offset = 0; offset < 8; ++offset) {
    for (unsigned width = 1; width <= 64; ++width) {
      const test::Bytes packed = test::BitPacker().Ones(offset).Bits(width, kPattern).Align().bytes();
      BitstreamContext reader = ReadContext(packed);
      SkipBits(reader, offset);
      uint64_t value = 0;
      ASSERT_EQ(ReadBits64(reader, value, width), kOk);
      ASSERT_EQ(value, kPattern & BitMask(width)) << width << " at " << offset;
      const auto padding = static_cast<unsigned>(BitsLeft(reader));

      // The 0x55 fill makes the writer prove that it clears bits as well as sets them. The values
      // passed below have bits above their width, which must not spill into the neighbouring
      // fields.
      test::Bytes written(packed.size(), 0x55);
      BitstreamContext writer = WriteContext(written);
      WriteBits(writer, offset, 0xFF);
      WriteBits(writer, width, kPattern);
      WriteBits(writer, padding, 0);
      ASSERT_EQ(written, packed) << width << " at " << offset;
      ASSERT_FALSE(writer.overflow);
    }
  }
}

TEST(BitAccess, AFieldThatDoesNotWhollyFitChangesNothing) {
  const test::Bytes bytes = {0xAB, 0xCD};
  BitstreamContext context = ReadContext(bytes);
  SkipBits(context, 4);
  uint16_t value = 7;
  EXPECT_EQ(ReadBits<13>(context, value), kNotEnoughData);
  EXPECT_EQ(value, 7);
  // Twelve bits are left, BCD, and a peek past the end fills up with zeros. It also shows that the
  // failed read did not move the position.
  EXPECT_EQ(PeekBits(context, 16), 0xBCD0U);
  EXPECT_EQ(ReadBits<12>(context, value), kOk);
  EXPECT_EQ(value, 0xBCD);
  EXPECT_EQ(ReadBits<1>(context, value), kNotEnoughData);
  SkipBits(context, ~uint64_t{0});
  EXPECT_EQ(context.cursor, context.end);
  EXPECT_EQ(context.bit_pos, 0U);
}

TEST(BitAccess, AWideFieldIsWrittenHighPartFirstFromAnyOffset) {
  test::Bytes written(6, 0x55);
  BitstreamContext writer = WriteContext(written);
  WriteBits(writer, 3, 0b101);
  // 101 and the top five bits 11000 give B8; the 28 bits left end in the half byte 1, which the A
  // of 0xABC completes to 1A.
  EXPECT_EQ(WriteBits64(writer, 0x1'8000'0001, 33), kOk);
  EXPECT_EQ(WriteBits64(writer, 0xABC, 12), kOk);
  EXPECT_EQ(writer.bit_pos, 0U);
  EXPECT_EQ(written, test::Hex("B8 00 00 00 1A BC"));
}

}  // namespace
}  // namespace bitstream
