/*
 * Tests how a byte stream is split at start codes and how start codes, length prefixes and
 * emulation prevention bytes are written and removed. Splitter collects what the splitter under
 * test reports, and SplitSlowly works out the same list in the simplest way as a reference. The
 * NalFraming tests call the buffer functions directly, mostly with short literals at the limits of
 * room and length.
 */
#include "bitstream/common/annexb.h"

#include <gtest/gtest.h>

#include <tuple>

#include "bitstream/common/nal_framing.h"
#include "support/bytes.h"

namespace bitstream {
namespace {

using test::Bytes;
using test::Hex;

/// Bytes, tag, prefix length and position.
using Unit = std::tuple<Bytes, uint64_t, uint32_t, uint64_t>;
constexpr uint64_t kNoTag = INT64_MAX;

// Hands its own address to the splitter as user data, so an object must stay in place once it is
// built.
struct Splitter {
  explicit Splitter(bool mpeg2 = false, bool unescape = false)
      : annexb(mpeg2 ? AnnexBCreateMpeg2(Keep, this, kNoTag) : AnnexBCreate(Keep, this, kNoTag, unescape)) {}

  // Copies the unit and asks for its position while the callback is running. It returns an error
  // every time, which lets the tests see which calls pass that on.
  static Result Keep(void* user, AnnexB* splitter, const uint8_t* unit, uint64_t size, uint64_t tag, uint32_t prefix) {
    static_cast<Splitter*>(user)->units.emplace_back(Bytes(unit, unit + size), tag, prefix,
                                                     AnnexBGetUnitPosition(splitter));
    return kBadData;
  }

  Result Push(test::ByteSpan data, uint64_t tag = kNoTag) {
    return AnnexBPush(annexb.get(), data.data(), data.size(), tag);
  }
  // A push without data ends the stream and gives out the unit still being collected.
  Result Flush() { return Push({}); }

  AnnexBPtr annexb;
  std::vector<Unit> units;
};

/// The plainest splitter, a byte at a time.
std::vector<Unit> SplitSlowly(const Bytes& stream, bool mpeg2, bool unescape) {
  std::vector<Unit> units;
  // Starts with all bits set, so that the first bytes cannot look like the end of a start code.
  uint32_t history = ~0U;
  for (size_t i = 0; i < stream.size(); ++i) {
    history = history << 8 | stream[i];
    Bytes* unit = units.empty() ? nullptr : &std::get<Bytes>(units.back());
    // The shift drops the oldest byte, leaving the last three to compare: 0xAB000001 becomes
    // 0x00000100.
    if (history << 8 == 0x100) {
      const uint32_t prefix = history == 1 && !mpeg2 ? 4 : 3;
      // The zeros of the start code were already added to the previous unit, as nobody could tell
      // then what they were. With a prefix of 4, three bytes are taken off again.
      if (unit) unit->resize(unit->size() + 1 - prefix);
      // i is the index of the 01 byte, so with i = 3 and a prefix of 4 the unit starts at position
      // 0.
      units.emplace_back(Bytes{}, kNoTag, prefix, i + 1 - prefix);
    } else if (unit && !(unescape && history << 8 == 0x300)) {
      unit->push_back(stream[i]);
    }
  }
  return units;
}

TEST(AnnexB, GivesTheSameUnitsUnderAnyChunking) {
  Bytes stream = test::RandomBytes(5000);
  // Makes half of the bytes 0, about a sixth 1 and some 3. A start code then begins at about 4% of
  // the positions, some 200 in 5000 bytes, and 00 00 03 is frequent too.
  for (uint8_t& byte : stream) byte = byte < 128 ? 0 : byte < 170 ? 1 : byte < 200 ? 3 : byte;
  test::Append(stream, test::RandomBytes(300));
  for (const auto& [mpeg2, unescape] : {std::pair(false, false), {false, true}, {true, false}}) {
    const std::vector<Unit> expected = SplitSlowly(stream, mpeg2, unescape);
    ASSERT_GT(expected.size(), 100U);
    // The small sizes cut start codes at different places, and 10000 takes the whole stream in one
    // push.
    for (const size_t chunk_size : {1, 2, 3, 4, 5, 7, 33, 184, 10000}) {
      Splitter splitter(mpeg2, unescape);
      test::ForEachChunk(stream, chunk_size, [&](test::ByteSpan chunk) { ASSERT_EQ(splitter.Push(chunk), kOk); });
      EXPECT_EQ(splitter.Flush(), kBadData) << "only the flush passes on the callback's result";
      EXPECT_TRUE(splitter.units == expected) << mpeg2 << unescape << " in chunks of " << chunk_size;
    }
  }
}

TEST(AnnexB, GivesATagToTheNextUnitThatStarts) {
  Splitter splitter;
  // Counting from 100, ee is at 100, the first start code at 101, the second at 105 and the third
  // at 111.
  AnnexBSetPosition(splitter.annexb.get(), 100);
  splitter.Push(Hex("ee 000001 aa 00000001 bb"), 1);
  // No unit starts in this push, and the next push brings a newer tag, so tag 2 is not given to
  // any unit.
  splitter.Push(Hex("bb"), 2);
  // The start code begins here but ends in the next push, which has no tag. The unit still gets
  // this one, whose value also needs more than 32 bits.
  splitter.Push(Hex("0000"), uint64_t{3} << 32);
  splitter.Push(Hex("01 cc"));
  EXPECT_EQ(AnnexBGetBufferedSize(splitter.annexb.get()), 1U);
  splitter.Flush();
  EXPECT_EQ(
      splitter.units,
      (std::vector<Unit>{{Hex("aa"), 1, 3, 101}, {Hex("bbbb"), kNoTag, 4, 105}, {Hex("cc"), 3ULL << 32, 3, 111}}));
  EXPECT_FALSE(AnnexBIsSynced(splitter.annexb.get()));
  // Nothing is left to give out, so the callback does not run and its error does not appear.
  EXPECT_EQ(splitter.Flush(), kOk);
}

TEST(AnnexB, GivesUpOnAnEndlessUnit) {
  Splitter splitter;
  splitter.Push(Hex("000001"));
  const Bytes megabyte(1 << 20, 0xFF);
  int accepted = 0;
  while (accepted < 200 && splitter.Push(megabyte) == kOk) ++accepted;
  // The 83rd megabyte is refused and the collected data dropped. The bound of 200 ends the loop
  // even if no push fails.
  EXPECT_EQ(accepted, 82);
  EXPECT_TRUE(AnnexBIsEmpty(splitter.annexb.get()));
  EXPECT_EQ(AnnexBPush(splitter.annexb.get(), nullptr, 1, 0), kNullArgument);
}

TEST(NalFraming, SkipsOnlyAWholeStartCode) {
  for (const auto& [bytes, expected] :
       {std::pair("0001aa", 0U), {"000001", 3}, {"0000000001aa", 5}, {"000002", 0}, {"000000000001", 0}, {"0000", 0}}) {
    const Bytes data = Hex(bytes);
    BitstreamContext context = ReadContext(data);
    // Any value that is not expected will do: it shows that the length is also set when nothing is
    // skipped.
    uint32_t length = 9;
    AnnexBSkipStartCode(context, &length);
    EXPECT_EQ(length, expected) << bytes;
    EXPECT_EQ(context.cursor, data.data() + expected);
  }
}

TEST(NalFraming, WritesAStartCodeOnlyWithABytesRoomBehindIt) {
  for (const auto& [kind, start_code] : {std::pair(3U, "000001"), {4, "00000001"}, {0, ""}, {7, ""}}) {
    BitstreamContext size{.size = 2};
    AnnexBStartCodeSize(size, kind);
    EXPECT_EQ(size.size, 2 + Hex(start_code).size()) << kind;
    // One byte more than the start code is enough, an exact fit is not. This also holds for kinds
    // 0 and 7, which write nothing.
    for (const size_t room : {kind + 1, kind}) {
      Bytes output(room, 0xEE);
      BitstreamContext context = WriteContext(output);
      const Bytes written = room > kind ? Hex(start_code) : Bytes{};
      EXPECT_EQ(AnnexBWriteStartCode(context, kind), room > kind ? kOk : kNoRoom) << kind;
      EXPECT_EQ(context.cursor, output.data() + written.size());
      EXPECT_TRUE(std::equal(written.begin(), written.end(), output.begin())) << kind;
    }
  }
}

TEST(NalFraming, EscapesAndUnescapesBuffers) {
  for (const auto& [plain, escaped] :
       {std::pair("0000010000", "000003010000"), {"01000000", "01000000"}, {"000000000003", "0000030000030003"}}) {
    Bytes buffer(20);
    buffer.resize(AnnexBWriteUnit(buffer.data(), Hex(plain), 3));
    EXPECT_EQ(buffer, test::Join({Hex("000001"), Hex(escaped)}));
    buffer = Hex(escaped);
    // Input and output are the same buffer, as removing bytes never makes the data longer.
    buffer.resize(AnnexBRemoveEmulationPrevention(buffer.data(), buffer));
    EXPECT_EQ(buffer, Hex(plain));
  }
}

TEST(NalFraming, TurnsLengthsIntoStartCodes) {
  Bytes output;
  // The unit of length zero in the middle becomes a bare start code.
  EXPECT_EQ(AnnexBFromLengthPrefixed(Hex("0002 aabb 0000 0001 cc"), 2, output), kOk);
  EXPECT_EQ(AnnexBFromLengthPrefixed(Hex("0001 aa 00"), 2, output), kBadData);
  EXPECT_EQ(AnnexBFromLengthPrefixed(Hex("0002 aa"), 2, output), kBadData);
  EXPECT_EQ(AnnexBFromLengthPrefixed(Hex("aa"), 0, output), kNullArgument);
  // The failed calls left nothing in the output, not even the whole unit aa that came before the
  // stray byte.
  EXPECT_EQ(output, Hex("00000001 aabb 00000001 00000001 cc"));
}

TEST(NalFraming, RefusesAUnitTooLongForItsPrefix) {
  // Returns only the prefix as hex, or the error code as text. Bytes of 0xAA need no escaping, so
  // the unit keeps its size and can be cut off the end.
  const auto write = [](NalPrefix prefix, size_t size) {
    Bytes unit(size, 0xAA);
    Bytes output;
    const Result result = WriteNalUnit(output, prefix, {"", true}, [&](CodecPass& s) { s.Bytes(unit); });
    return result == kOk ? test::ToHex(std::span(output).first(output.size() - size)) : std::to_string(result);
  };
  EXPECT_EQ(Hex(write(NalPrefix::kLength1, 255)), Hex("ff"));
  EXPECT_EQ(Hex(write(NalPrefix::kLength4, 256)), Hex("00000100"));
  EXPECT_EQ(Hex(write(NalPrefix::kStartCode3, 9)), Hex("000001"));
  // 255 is the most that one length byte can hold, and 65535 the most for two.
  EXPECT_EQ(write(NalPrefix::kLength1, 256), std::to_string(kNoRoom));
  EXPECT_EQ(write(NalPrefix::kLength2, 65536), std::to_string(kNoRoom));

  Bytes two(2, 0xEE);
  BitstreamContext context = WriteContext(two);
  EXPECT_EQ(avc_nal_prefix_write(context, NalPrefix::kStartCode3), kNoRoom);
  // The prefix is written whole or not at all.
  EXPECT_EQ(two, Bytes(2, 0xEE));
}

}  // namespace
}  // namespace bitstream
