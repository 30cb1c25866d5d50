/*
 * Checks the bit reader and the bit writer against bit strings packed by a separate helper and
 * against short hex strings worked out by hand. The random round trips build one list of fields
 * twice, once to produce the bytes and once to compare. The other tests pin the edges: escape
 * bytes, reads past the end, the longest Exp-Golomb code and writes that do not fit.
 */
#include <gtest/gtest.h>

#include <random>

#include "spl/frame/bit_reader.h"
#include "spl/frame/bit_writer.h"
#include "support/bytes.h"

namespace SPL {
namespace {

using test::Bytes;
using test::Hex;

BitstreamReader ReaderOf(const Bytes& bytes, bool unescape = false) {
  return {bytes.data(), static_cast<uint32_t>(bytes.size()), unescape};
}

struct Field {
  int width;
  uint64_t value;
};

/// Fields of every width, half of them zero so that emulation prevention is needed often.
std::vector<Field> RandomFields() {
  // The fixed seed makes each call return the same list, which lets the tests call this again for
  // the expected values instead of keeping them.
  std::mt19937_64 random(1);
  std::vector<Field> fields;
  for (int i = 0; i < 2000; ++i) {
    const int width = 1 + static_cast<int>(random() % 64);
    // The shift stays within 0 to 63, as a shift by 64 would be undefined. Width 3 shifts by 61
    // and leaves a value of 0 to 7.
    fields.push_back({width, random() % 2 ? random() >> (64 - width) : 0});
  }
  return fields;
}

TEST(BitstreamReader, ReadsAndSkipsFieldsWithAndWithoutEscapes) {
  test::BitPacker packer;
  for (const Field& field : RandomFields())
    packer.Bits(field.width, field.value).Ue(field.value >> 33).Se(-field.width);
  const Bytes plain = packer.Trailing().bytes();
  for (const bool escaped : {false, true}) {
    const Bytes bytes = escaped ? test::Escape(plain) : plain;
    BitstreamReader reader = ReaderOf(bytes, escaped);
    for (const Field& field : RandomFields()) {
      // Skipped fields go unchecked themselves, but the codes read next come out right only if the
      // skip ended on the exact bit.
      if (field.width % 5 == 0) {
        reader.SkipBits(field.width);
      } else {
        ASSERT_EQ(reader.ReadBits64(field.width), field.value);
      }
      ASSERT_EQ(reader.ReadUE(), field.value >> 33);
      ASSERT_EQ(reader.ReadSE(), -field.width);
    }
    EXPECT_TRUE(reader.ReadFlag());
    reader.ByteAlign();
    // Bits are counted without the escape bytes, so both rounds expect the plain size, while the
    // byte position below counts the raw bytes.
    EXPECT_EQ(reader.GetBitsRead(), static_cast<int64_t>(plain.size()) * 8);
    EXPECT_EQ(reader.GetBitsLeft(), 0);
    EXPECT_EQ(reader.GetBytePosition(), static_cast<int32_t>(bytes.size()));
    EXPECT_FALSE(reader.HasError());
  }
}

TEST(BitstreamReader, DropsOnlyTheThreeBehindTwoRawZeros) {
  // In the second case the first 03 is dropped, and the last one stays because only one raw zero
  // stands between them. In the fourth the dropped 03 ends the data, so the loop must stop without
  // another byte.
  for (const auto& [raw, expected] : {std::pair{"00000301", "000001"},
                                      {"0000030003", "00000003"},
                                      {"00000303", "000003"},
                                      {"0003000003", "00030000"}}) {
    const Bytes bytes = Hex(raw);
    BitstreamReader reader = ReaderOf(bytes, true);
    Bytes read;
    while (reader.HasMoreData()) read.push_back(static_cast<uint8_t>(reader.ReadBits(8)));
    EXPECT_EQ(read, Hex(expected)) << raw;
  }
}

TEST(BitstreamReader, CountsRawBytesUpToTheReadPositionOnly) {
  const Bytes bytes = Hex("AA 000003 01 000003 02");
  BitstreamReader reader = ReaderOf(bytes, true);
  // Nine bits reach into the second byte, which counts as a whole. Sixteen more end in the 01, and
  // the 03 passed on the way makes that raw byte five.
  reader.ReadBits(9);
  EXPECT_EQ(reader.GetBytePosition(), 2);
  reader.ReadBits(16);
  EXPECT_EQ(reader.GetBytePosition(), 5);
  EXPECT_EQ(reader.GetBytesLeft(), 4);
}

TEST(BitstreamReader, AFailedReadGivesZeroAndDoesNotMove) {
  const Bytes bytes = Hex("FFFFFFFF F0");
  // The buffer holds 40 bits, so 33 are there but exceed what one call may read.
  for (const uint32_t count : {33U, 1000U}) {
    BitstreamReader reader = ReaderOf(bytes);
    EXPECT_EQ(reader.ReadBits(count), 0U);
    EXPECT_TRUE(reader.HasError());
  }
  BitstreamReader reader = ReaderOf(bytes);
  EXPECT_EQ(reader.ReadBits(32), 0xFFFFFFFF);
  // Only 8 bits are left: a peek fills up with zeros where a read fails.
  EXPECT_EQ(reader.PeekBits(12), 0xF00U);
  EXPECT_EQ(reader.ReadBits(9), 0U);
  EXPECT_TRUE(reader.HasError());
  EXPECT_EQ(reader.ReadBits(8), 0xF0U);

  // Unescaped these bytes hold 56 bits, though the raw count says 64: a 60-bit read fails as a whole.
  const Bytes escaped = Hex("FF 000003 01 FFFFFF");
  for (const bool unescape : {false, true}) {
    BitstreamReader wide = ReaderOf(escaped, unescape);
    EXPECT_EQ(wide.ReadBits64(unescape ? 60 : 66), 0U);
    EXPECT_TRUE(wide.HasError());
    EXPECT_EQ(wide.ReadBits(8), 0xFFU);
    EXPECT_EQ(wide.ReadBits64(unescape ? 48 : 56), unescape ? 0x000001FFFFFFULL : 0x00000301FFFFFFULL);
  }

  // Setting a buffer also clears the error left by the reads above.
  reader.SetBuffer(bytes.data(), 5);
  reader.SkipBits(40);
  EXPECT_FALSE(reader.HasError());
  // Added to the position of 40, this count would wrap round to 39.
  reader.SkipBits(~uint64_t{0});
  EXPECT_TRUE(reader.HasError());
}

TEST(BitstreamReader, ExpGolombCodesEndAt32Bits) {
  // In the first case 31 zeros give 2^31 - 1, plus a suffix of 0x7FFFFFFF. In the last, 7 zeros
  // give 127 and the missing suffix adds nothing.
  const struct {
    const char* bytes;
    uint32_t value;
    bool error;
  } kCases[] = {
      {"00000001 FFFFFFFE", 0xFFFFFFFE, false}, {"00000000 80000000 00", 0, true}, {"00", 0, true}, {"01", 127, true}};
  for (const auto& c : kCases) {
    const Bytes bytes = Hex(c.bytes);
    BitstreamReader reader = ReaderOf(bytes);
    EXPECT_EQ(reader.ReadUE(), c.value) << c.bytes;
    EXPECT_EQ(reader.HasError(), c.error) << c.bytes;
  }
}

TEST(BitstreamWriter, PacksFieldsOverWhatWasThere) {
  test::BitPacker packer;
  for (const Field& field : RandomFields()) packer.Bits(field.width, field.value);
  // Ones fill the last byte, matching the 0xFF bits that the writer leaves untouched behind its
  // final field: 13 bits would take 3.
  const Bytes expected = packer.Ones(static_cast<int>(-packer.bit_count() & 7)).bytes();

  Bytes buffer(expected.size(), 0xFF);
  BitstreamWriter writer(buffer.data(), static_cast<uint32_t>(buffer.size()));
  for (const Field& field : RandomFields()) writer.PutBits(field.value, field.width);
  EXPECT_EQ(buffer, expected);
  EXPECT_EQ(writer.GetBytesWritten(), expected.size());
  EXPECT_FALSE(writer.HasOverflowed());
}

TEST(BitstreamWriter, DropsWhatDoesNotFit) {
  Bytes buffer(4);
  BitstreamWriter writer(buffer.data(), 4);
  writer.PutByte(1);
  writer.Fill(7, 100);
  EXPECT_FALSE(writer.HasOverflowed());
  writer.SetBytePosition(3);
  // The high byte still fits in the last place and is written; the low byte is dropped.
  writer.PutUInt16(0xABCD);
  writer.PutBits(1, 1);
  writer.SetBytePosition(0xFFFFFFFF);
  writer.PutByte(9);
  EXPECT_EQ(buffer, Hex("01 07 07 AB"));
  EXPECT_EQ(writer.GetBytesWritten(), 4U);
  EXPECT_TRUE(writer.HasOverflowed());
}

}  // namespace
}  // namespace SPL
