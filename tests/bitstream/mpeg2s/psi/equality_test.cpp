/*
 * Pins down when two sections or descriptor lists count as equal, which is by class and content
 * and not by address. Sections are built as bytes and parsed through the factory, while the lists
 * and application tables are put together from objects. Null entries are the special case: the
 * general list comparison matches null with null, the application one does not.
 */
#include "bitstream/mpeg2s/ait/application_descriptors.h"
#include "bitstream/mpeg2s/ait/application_information_section.h"
#include "bitstream/mpeg2s/descriptors/basic_descriptors.h"
#include "bitstream/mpeg2s/descriptors/descriptor_equality.h"
#include "bitstream/registry/section_factory.h"
#include "bitstream/support/wire_check.h"
#include "support/transport.h"

namespace bitstream {
namespace {

using test::Hex;

std::shared_ptr<Section> Receive(const test::Bytes& bytes) {
  BitstreamContext context = ReadContext(bytes);
  return CreateSection(context);
}

TEST(Equality, ASectionEqualsItsRepetitionAndNothingElse) {
  const test::Bytes sections[] = {
      test::Pat({{1, 0x100}}),
      test::Pat({{1, 0x100}}, 1),
      test::Pmt(1, 0x100, {{2, 0x100, Hex("80 01 00")}}),
      test::Pmt(1, 0x100, {{2, 0x100, Hex("80 01 01")}}),
      // These differ only in a descriptor that no class reads.
      test::LongSection({.table_id = 1}, Hex("16 01 00")),
      test::LongSection({.table_id = 1}, Hex("16 01 01")),
      test::LongSection({.table_id = 3}, Hex("16 01 01")),
      Hex("90 7001 00"),
      Hex("90 7001 01"),
      // Application information sections whose descriptors the table has no class for.
      test::LongSection({.table_id = 0x74, .extension = 0x10, .private_indicator = true}, Hex("F003 480100 F000")),
      test::LongSection({.table_id = 0x74, .extension = 0x10, .private_indicator = true}, Hex("F003 480101 F000")),
  };
  // Both sides are parsed anew for each pair, so even on the diagonal two separate objects are
  // compared. Equality of the bytes is the expected answer, which makes a difference in one
  // descriptor byte count.
  for (const test::Bytes& a : sections) {
    for (const test::Bytes& b : sections) {
      EXPECT_EQ(SharedPtrEqual(Receive(a), Receive(b)), a == b) << test::ToHex(a) << " " << test::ToHex(b);
    }
    EXPECT_FALSE(SharedPtrEqual<Section>(Receive(a), nullptr));
    EXPECT_FALSE(SharedPtrEqual<Section>(nullptr, Receive(a)));
  }
}

TEST(Equality, DescriptorListsCompareByClassContentAndOrder) {
  const auto alignment = [] { return std::make_shared<DataStreamAlignmentDescriptor>(1, 2); };
  // Tag 6, length 1 and data 2 are the same bytes that alignment() stands for, 06 01 02. Only the
  // class tells the two apart, so the swapped lists below differ although their wire form would
  // not.
  const auto raw = [] { return std::make_shared<UserPrivateDescriptor>(6, 1, test::Bytes{2}); };
  EXPECT_TRUE(DescriptorListEqual({alignment(), raw(), nullptr}, {alignment(), raw(), nullptr}));
  EXPECT_FALSE(DescriptorListEqual({alignment(), raw()}, {raw(), alignment()}));
  EXPECT_FALSE(DescriptorListEqual({raw()}, {nullptr}));
  EXPECT_FALSE(DescriptorListEqual({raw()}, {raw(), raw()}));
  EXPECT_TRUE(AitDescriptorListEqual({raw()}, {raw()}));
  EXPECT_FALSE(AitDescriptorListEqual({nullptr}, {nullptr}));
}

TEST(Equality, AnApplicationTableHasNoEmptyDescriptorReference) {
  using Ait = ApplicationInformationSection;
  const auto usage = [] { return std::make_shared<ApplicationUsageDescriptor>(); };
  EXPECT_TRUE(Ait(1, 1, 0, 0, 0, 0x10, {usage()}, {{{}, 1, 0, {usage()}}}) ==
              Ait(1, 1, 0, 0, 0, 0x10, {usage()}, {{{}, 1, 0, {usage()}}}));
  // A null makes the table unequal even to one built with the same arguments, first in the common
  // loop and then in the loop of an application.
  EXPECT_FALSE(Ait(1, 1, 0, 0, 0, 0x10, {nullptr}, {}) == Ait(1, 1, 0, 0, 0, 0x10, {nullptr}, {}));
  EXPECT_FALSE(Ait(1, 1, 0, 0, 0, 0x10, {}, {{{}, 1, 0, {nullptr}}}) ==
               Ait(1, 1, 0, 0, 0, 0x10, {}, {{{}, 1, 0, {nullptr}}}));
}

}  // namespace
}  // namespace bitstream
