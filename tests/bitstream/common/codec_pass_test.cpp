/*
 * Runs one invented syntax through the codec pass in its measuring, writing and reading modes and
 * compares the result with bits packed by hand. sample_OP describes that syntax once, and
 * CODEC_OPERATIONS makes from it the read, size and write calls that the failure tests use. Two
 * more tests cover finding the end of RBSP data and reducing ratios.
 */
#include "bitstream/common/codec_pass.h"

#include <gtest/gtest.h>

#include "bitstream/common/video_ratios.h"
#include "support/bytes.h"
#include "support/log_capture.h"

namespace bitstream {
namespace {

using test::BitPacker;
using test::Bytes;
using test::Hex;

struct Sample {
  struct Entry {
    uint32_t code = 0;
    int32_t delta = 0;
    int16_t small_number = 0;
    uint32_t wide = 0;
    bool operator==(const Entry&) const = default;
  };
  uint32_t count = 0;
  std::vector<Entry> entries;
};

void sample_OP(CodecPass& s, Sample* sample) {
  s.Ue(FIELD(sample->count));
  SYNTAX_REQUIRE_RANGE(s, sample->count, 1, 1000);
  // 39 is the fewest bits an entry can take: one for each Exp-Golomb code of 0, then 5 and 32. A
  // count of 1000 with 64 bits left thus fails before an entry is stored.
  for (size_t i : s.Each(sample->count, sample->entries, 39)) {
    s.Ue(FIELD(sample->entries[i].code));
    s.Se(FIELD(sample->entries[i].delta));
    s.Bits(5, FIELD(sample->entries[i].small_number));
    s.Bits(32, FIELD(sample->entries[i].wide));
  }
  s.TrailingBits();
}
CODEC_OPERATIONS(sample, (CodecSyntax{"", true}));

TEST(CodecPass, AgreesWithHandPackedBitsWithAndWithoutEscapes) {
  Sample sample{.count = 33, .entries = {{kMaxUe, -INT32_MAX, -16, ~0U}, {0, INT32_MAX, 15, 0}}};
  // A code of 2^i - 1 has i leading zeros, so the loop covers the code lengths 1, 3, 5 and so on
  // up to 61 bits. Its 31 entries and the two above make up the count of 33.
  for (int i = 0; i < 31; ++i) sample.entries.push_back({(1U << i) - 1, -(1 << i), 0, uint32_t(i % 4) << i});
  BitPacker packer;
  packer.Ue(sample.count);
  for (const auto& e : sample.entries) packer.Ue(e.code).Se(e.delta).Bits(5, e.small_number & 31).Bits(32, e.wide);
  const Bytes plain = packer.Trailing().bytes();

  for (const bool escaped : {false, true}) {
    const auto run = [&](CodecPass::Mode mode, BitstreamContext context, Sample* record) {
      EXPECT_EQ(CodecOperation(sample_OP, mode, {"", escaped})(context, record), kOk);
      return context;
    };
    const Bytes expected = escaped ? test::Escape(plain) : plain;
    Bytes written(run(CodecPass::Mode::kMeasure, {}, &sample).size);
    run(CodecPass::Mode::kWrite, WriteContext(written), &sample);
    EXPECT_EQ(written, expected);
    Sample read;
    EXPECT_EQ(run(CodecPass::Mode::kRead, ReadContext(expected), &read).ep_count, expected.size() - plain.size());
    EXPECT_TRUE(read.entries == sample.entries);
  }
}

TEST(CodecPass, StopsAReadAtItsFirstFailure) {
  const auto read = [](const Bytes& data) {
    Sample sample;
    BitstreamContext context = ReadContext(data);
    const Result result = sample_OP_READ(context, &sample);
    EXPECT_TRUE(sample.entries.empty());
    return result;
  };
  const test::LogCapture log;
  EXPECT_EQ(read(test::Escape(Hex("00000000 80 00000000"))), kBadData) << "32 leading zeros";
  EXPECT_EQ(read(BitPacker().Ue(1000).Ones(64).bytes()), kBadData) << "more entries than bits";
  EXPECT_EQ(read(BitPacker().Ue(1001).bytes()), kBadData);
  EXPECT_EQ(log.messages(), std::vector<std::string>{"sample->count(1001) not in range [1(1), 1000(1000)]"});
}

TEST(CodecPass, RefusesToEmitWhatItCannot) {
  // In turn: a count of 2 over one entry, a code one above what 32 bits of Exp-Golomb value can
  // carry, and a delta that would map to 2^32.
  for (Sample bad : {Sample{2, {{}}}, Sample{1, {{.code = ~0U}}}, Sample{1, {{.delta = INT32_MIN}}}}) {
    BitstreamContext context;
    EXPECT_EQ(sample_OP_SIZE(context, &bad), kBadData);
  }
  Sample sample{1, {{}}};
  Bytes too_short(3);
  BitstreamContext context = WriteContext(too_short);
  EXPECT_EQ(sample_OP_WRITE(context, &sample), kNoRoom);
}

TEST(Rbsp, HasMoreDataOnlyBeforeTheStopBit) {
  // Each case is the bytes, the bits skipped first, and the answer. In a0 (1010 0000) the last 1
  // is the stop bit, so one data bit is left after one bit and none after two. A 03 behind two
  // zero bytes is an escape and does not count, but behind a single zero byte it is data.
  const std::tuple<const char*, int, bool> cases[] = {
      {"", 0, false},    {"80", 0, false},         {"a0", 1, true},       {"a0", 2, false}, {"800000000000", 0, false},
      {"0080", 7, true}, {"80 0000 03", 0, false}, {"80 00 03", 0, true}, {"00", 0, false}, {"80 00 80", 8, true},
  };
  for (const auto& [bytes, skipped, expected] : cases) {
    const Bytes data = Hex(bytes);
    BitstreamContext context = ReadContext(data);
    rbsp_skip_bits(context, skipped);
    EXPECT_EQ(more_rbsp_data(context), expected) << bytes << " after " << skipped;
  }
}

TEST(VideoRatios, StayPositiveAndWithin31Bits) {
  EXPECT_EQ(ReduceRatio(60000, 2002), (Ratio{30000, 1001}));
  // The terms share no factor, so the ratio has to lose precision to fit; the small term must stay
  // 1 and not become 0.
  EXPECT_EQ(ReduceRatio(1, 0x1FFFFFFFE), (Ratio{1, 0x40000000}));
  EXPECT_EQ(DisplayAspectRatio(1440, 1080, 14, 0, 0), (Ratio{16, 9}));
  EXPECT_EQ(DisplayAspectRatio(640, 480, kExtendedSar, 0, 7), (Ratio{4, 3}));
}

}  // namespace
}  // namespace bitstream
