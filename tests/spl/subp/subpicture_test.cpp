/*
 * Checks how the subpicture descriptor follows a unit over several packets, and what survives its
 * reset.
 */
#include <gtest/gtest.h>

#include "spl/subp/stream_descriptor.h"
#include "support/bytes.h"

namespace SPL_SUBP {
namespace {

TEST(Subpicture, CountsBytesFromAWholeUnitHeaderOn) {
  const test::Bytes start = test::Hex("20 0100 0080");
  SUBPStreamDescriptor descriptor;
  EXPECT_FALSE(descriptor.AddPacket(start.data(), 4, true));
  EXPECT_FALSE(descriptor.AddPacket(start.data(), 5, false));
  EXPECT_TRUE(descriptor.AddPacket(start.data(), 5, true));
  EXPECT_TRUE(descriptor.AddPacket(start.data(), 2, false));
  // Only the two accepted calls count, 5 + 2 = 7 bytes; the size 0x0100 and offset 0x0080 come
  // from the bytes behind the leading 0x20.
  EXPECT_EQ(std::tuple(descriptor.GetUnitSize(), descriptor.GetControlSequenceOffset(), descriptor.GetBytesCounted()),
            std::tuple(0x100u, 0x80u, 7u));
  descriptor.Reset();
  EXPECT_FALSE(descriptor.AddPacket(start.data(), 5, false));
}

TEST(Subpicture, ALanguageMakesItValidForGood) {
  const test::Bytes body = test::Ascii("fra\x10\x88");
  SUBPStreamDescriptor descriptor;
  // Two bytes cannot hold a three-letter code, so the call fails and leaves the descriptor
  // invalid.
  EXPECT_EQ(descriptor.SetLanguage(body.data(), 2), -1);
  EXPECT_FALSE(descriptor.IsValid());
  EXPECT_EQ(descriptor.SetLanguage(body.data(), 5), 0);
  descriptor.Reset();
  EXPECT_TRUE(descriptor.IsValid());
  EXPECT_EQ(SUBPStreamDescriptor(descriptor).GetLanguage(), "fra");
}

}  // namespace
}  // namespace SPL_SUBP
