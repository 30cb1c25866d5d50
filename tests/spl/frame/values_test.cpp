/*
 * Checks the small value types of the frame code: two buffers, time conversion, stream identifiers
 * and descriptors. The buffer tests drive one object through a run of calls, so later expectations
 * rest on the state that earlier lines left.
 */
#include <gtest/gtest.h>

#include "spl/frame/buffer.h"
#include "spl/frame/reference_time.h"
#include "spl/frame/stream_descriptor.h"
#include "spl/frame/stream_identifier.h"
#include "support/bytes.h"

namespace SPL {
namespace {

using test::Bytes;
using test::Hex;

Bytes Unread(const BufferSequential& buffer) { return {buffer.GetReadPointer(), buffer.GetWritePointer()}; }

TEST(BufferSequential, KeepsItsUnreadBytesThroughEveryMove) {
  BufferSequential buffer(8);
  ASSERT_TRUE(buffer.Write(Hex("010203040506").data(), 6));
  EXPECT_EQ(buffer.Consume(4), 4);
  EXPECT_EQ(buffer.Consume(-10), -4);
  buffer.Consume(2);
  // Four unread bytes and five more exceed the capacity of 8. Three fit, though only two are free
  // at the end, so the unread ones have to move to the front.
  EXPECT_FALSE(buffer.Write(Bytes(5).data(), 5));
  ASSERT_TRUE(buffer.Write(Hex("070809").data(), 3));
  EXPECT_FALSE(buffer.Erase(buffer.GetReadPointer() + 6, 2));
  EXPECT_TRUE(buffer.Erase(buffer.GetReadPointer() + 1, 2));
  // Five bytes are unread: four cannot hold them, six can.
  EXPECT_FALSE(buffer.Grow(4));
  EXPECT_TRUE(buffer.Grow(6));
  EXPECT_TRUE(buffer.Allocate(6));
  EXPECT_EQ(Unread(buffer), Hex("0306070809"));
  EXPECT_EQ(buffer.Commit(100), 1U);
  // Another size drops the contents, while the 6 above kept them.
  EXPECT_TRUE(buffer.Allocate(7));
  EXPECT_EQ(buffer.GetDataSize(), 0U);
}

TEST(BufferBlocked, TracesBytesToTheirSource) {
  const Bytes bytes(400);
  BufferBlocked buffer(300);
  for (const uint64_t position : {1000, 5000, 9000}) buffer.Append(position, bytes.data(), 100);
  buffer.Append(20000, bytes.data(), 1);
  EXPECT_EQ(buffer.GetPosition(150), 5050U);
  // The fourth block did not fit into 300 bytes, so offset 300 has no source.
  EXPECT_EQ(buffer.GetPosition(300), 0U);
  buffer.Release(150);
  buffer.Append(30000, bytes.data(), 150);
  EXPECT_EQ(buffer.GetPosition(0), 5050U);
  buffer.Release(50);
  EXPECT_EQ(buffer.GetPosition(0), 9000U);
  // 100 bytes of the block at 9000 remain in front, so offset 249 is byte 149 of the one at 30000.
  EXPECT_EQ(buffer.GetPosition(249), 30149U);
}

TEST(ReferenceTime, ConvertsExactlyAndSaturates) {
  EXPECT_EQ(Convert90kHzTo100ns(0x1FFFFFFFF), 954437176777);
  // The exact value, -111.1, is cut towards zero.
  EXPECT_EQ(Convert90kHzTo100ns(-1), -111);
  EXPECT_EQ(Convert90kHzTo100ns(9 * (int64_t{1} << 52)), 1000 * (int64_t{1} << 52));
  EXPECT_EQ(Convert90kHzTo100ns(kNoTime), kNoTime);
  // The addend 4 lifts the product to exactly 2^65 before the division by -8.
  EXPECT_EQ(MulDiv64(INT64_MAX, 4, -8, 4), -(int64_t{1} << 62));
  EXPECT_EQ(MulDiv64(1, 1, 0), INT64_MAX);
  EXPECT_EQ(MulDiv64(-1, 1, 0), INT64_MIN);
}

TEST(StreamIdentifier, TheLeftOperandsKindDecides) {
  const StreamIdentifier pid(1, 0xE0, 0, 256, true);
  const StreamIdentifier video(2, 0xE0, 0, 256, false);
  EXPECT_TRUE(pid == video);
  // Equality is not symmetric, so swapping the operands changes the result.
  EXPECT_FALSE(video == pid);
  // The program number outranks the stream number.
  EXPECT_TRUE(StreamIdentifier(1, 0xE0, 0, 0, false) < StreamIdentifier(2, 0xC0, 0, 0, false));
  EXPECT_TRUE(video < StreamIdentifier());
}

TEST(StreamIdentifier, PrintsBothForms) {
  const struct {
    StreamIdentifier id;
    const char* text;
    const char* formatted;
  } kCases[] = {
      {{1, 0xE0, 0, 256, true}, "Prog 1, PID 256", "Prog 1, PID 256"},
      {{0, 0xE0, 0, 0, false}, "Prog 0, SID 224", "Prog 0, SID 224"},
      {{0x7FFFFFFF, 0xBD, 0x80, 0, false}, "Prog undef, SID 189 SubSID 128", "Prog 2147483647, SID 189, SubSID 128"},
  };
  for (const auto& c : kCases) {
    char buffer[StreamIdentifier::kFormatSize];
    EXPECT_EQ(c.id.ToString(), c.text);
    EXPECT_STREQ(c.id.Format(buffer), c.formatted);
  }
}

TEST(StreamDescriptor, ACopyHasBytesOnlyIfItsSourceIsValid) {
  StreamDescriptorSimple teletext(SimpleStreamKind::kTeletext);
  teletext.SetData(Hex("5605").data(), 2);
  const auto clone = teletext.Clone();
  EXPECT_EQ(dynamic_cast<StreamDescriptorSimple&>(*clone).GetKind(), SimpleStreamKind::kTeletext);
  EXPECT_EQ(test::ToHex(clone->GetData()), "5605");

  BaseStreamDescriptor invalid;
  invalid.SetData(nullptr, 3);
  *clone = invalid;
  // Assigning the invalid source also takes away the two bytes that the clone held.
  EXPECT_FALSE(clone->IsValid());
  EXPECT_EQ(clone->GetDataSize(), 0U);
}

}  // namespace
}  // namespace SPL
