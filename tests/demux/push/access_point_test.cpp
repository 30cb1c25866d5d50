// Where a bare video stream's output begins, in hand-packed units.
#include "demux/push/access_point.h"

#include <gtest/gtest.h>

#include "support/bytes.h"

namespace test {
namespace {

using DMX::AccessPointOf;
using DMX::AccessUnitSyntax;

TEST(AccessPoint, IsTheAccessUnitThatLeadsUpToTheParameterSets) {
  // Offsets in the bytes; a unit's start code takes the "00" before it as its zero_byte, but in MPEG video.
  const struct {
    const char* name;
    AccessUnitSyntax syntax;
    std::string units;  ///< In hex; the parameter sets are the unit behind "|".
    std::optional<uint32_t> expected;
  } kCases[] = {
      // H.264: nal_unit_type 1 slice, 9 delimiter, 6 SEI, 7 SPS, 12 filler.
      {"H.264 sets behind a picture", AccessUnitSyntax::kH264, "000001 41 aa 000001 41 bb | 000001 67 cc", 10},
      {"H.264 delimiter with its zero_byte", AccessUnitSyntax::kH264, "000001 41 aa 00 000001 09 f0 | 000001 67 cc", 5},
      {"H.264 SEI behind the delimiter", AccessUnitSyntax::kH264, "000001 41 aa 000001 09 f0 000001 06 01 | 000001 67",
       5},
      {"H.264 SEI after a slice", AccessUnitSyntax::kH264, "000001 41 aa 000001 06 01 | 00 000001 67", 5},
      {"H.264 filler ends the picture", AccessUnitSyntax::kH264, "000001 41 aa 000001 0c ff | 00 000001 67", 10},
      {"H.264 that begins with its sets", AccessUnitSyntax::kH264, "aa bb 000001 09 f0 | 000001 67", 0},
      {"H.264 whose probe end is a slice", AccessUnitSyntax::kH264, "000001 41 aa | 000001 41 bb", std::nullopt},
      // HEVC: types 1 slice (02 01), 35 delimiter (46 01), 39 prefix SEI (4e 01), 40 suffix SEI (50 01), 32 VPS.
      {"HEVC delimiter and prefix SEI", AccessUnitSyntax::kHevc,
       "000001 0201 aa 000001 4601 50 000001 4e01 | 000001 4001", 6},
      {"HEVC suffix SEI stays with its picture", AccessUnitSyntax::kHevc, "000001 0201 aa 000001 5001 bb | 000001 4001",
       12},
      {"HEVC that begins with its sets", AccessUnitSyntax::kHevc, "00 000001 4601 50 | 000001 4001", 0},
      // MPEG video: a picture and a slice, user data, then a sequence header; no zero_byte.
      {"MPEG-2 sets behind a picture", AccessUnitSyntax::kMpegVideo, "000001 00 aa 000001 01 bb 00 | 000001 b3 cc", 11},
      {"MPEG-2 user data stays with the picture", AccessUnitSyntax::kMpegVideo, "000001 01 bb 000001 b2 cc | 000001 b3",
       10},
      {"MPEG-2 that begins with its sets", AccessUnitSyntax::kMpegVideo, "| 000001 b3 cc", 0},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.name);
    const size_t mark = test.units.find('|');
    const Bytes before = Hex(test.units.substr(0, mark));
    const Bytes input = Join({before, Hex(test.units.substr(mark + 1))});
    EXPECT_EQ(
        AccessPointOf(test.syntax, input.data(), static_cast<uint32_t>(input.size()), input.data() + before.size()),
        test.expected);
  }
}

TEST(AccessPoint, IsNoneWithoutParameterSetsWithinTheBytes) {
  const Bytes input = Hex("000001 41 aa 00 000001 67 cc");
  const uint32_t size = static_cast<uint32_t>(input.size());
  EXPECT_EQ(AccessPointOf(AccessUnitSyntax::kH264, input.data(), size, nullptr), std::nullopt);
  EXPECT_EQ(AccessPointOf(AccessUnitSyntax::kH264, input.data(), size, input.data() + size), std::nullopt);
  EXPECT_EQ(AccessPointOf(AccessUnitSyntax::kH264, input.data(), size, input.data() + size - 2), std::nullopt);
  // Named by the zero_byte of its start code, as a probe may.
  EXPECT_EQ(AccessPointOf(AccessUnitSyntax::kH264, input.data(), size, input.data() + 5), 5u);
}

}  // namespace
}  // namespace test
