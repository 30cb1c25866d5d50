/*
 * Tests how an ST 302 access unit is gathered from pieces, unpacked into samples and searched for
 * AES3 channel status blocks. Units built from Noise samples and the side bits of CarryBlocks go
 * in through Put; the tests then compare samples(), the Recorder's reports and the captured log. A
 * block takes one bit per channel from 192 consecutive frames, so frame counts and cut points
 * decide which blocks can finish. Between units a test calls Reset, which drops an unfinished
 * block, or NextUnit, which lets it run on.
 */
#include <gtest/gtest.h>

#include "bitstream/aes3/st302_access_unit.h"
#include "st302_units.h"
#include "support/log_capture.h"

namespace test {
namespace {

using namespace bitstream;
using Reports = std::vector<std::pair<int32_t, int32_t>>;

// Notes which channel was reported, not its block; tests read that afterwards from the unit's
// channel_status. Put still gives kOk although the handler answers 7.
struct Recorder : ST302AccessUnit::Handler {
  int32_t OnChannelStatus(int32_t pair, int32_t channel) override {
    reports.emplace_back(pair, channel);
    return 7;  // Not looked at.
  }
  Reports reports;
};

Result Put(ST302AccessUnit& unit, ByteSpan bytes) { return unit.PutData({.data = bytes.data(), .size = bytes.size()}); }

// Packs four bytes: 16 + 2 + 8 + 2 + 4 bits. The arguments are raw codes and go in unchecked, so a
// test can ask for size 0 or width code 3.
Bytes Header(uint16_t size, uint8_t channels, uint8_t identification, uint8_t bits) {
  return BitPacker().Bits(16, size).Bits(2, channels).Bits(8, identification).Bits(2, bits).Bits(4, 0).bytes();
}

// Copies the decoded channels into the type that Noise gives, so that input and output compare
// with ==.
Channels Decoded(const ST302AccessUnit& unit) { return {unit.samples().begin(), unit.samples().end()}; }

// Channel codes mean 2 * (code + 1) channels, and width codes 0 to 2 mean 16 + 4 * code bits. Four
// side bits go with each sample, so a pair takes 2 * (width + 4) bits: codes {1, 1} give two pairs
// of 48 bits, or 12 bytes a frame.
TEST(ST302DataHeader, GivesTheFrameLayoutAndRefusesZeroSizeAndReservedWidth) {
  const struct {
    uint8_t number_channels, bits_per_sample;
    uint32_t channels, bits, frame_bytes;
  } layouts[] = {{0, 0, 2, 16, 5}, {1, 1, 4, 20, 12}, {2, 2, 6, 24, 21}, {3, 2, 8, 24, 28}, {3, 0, 8, 16, 20}};
  for (const auto& layout : layouts) {
    const Bytes wire = Header(1000, layout.number_channels, 0xA5, layout.bits_per_sample);
    ST302DataHeader header;
    BitstreamContext context = ReadContext(wire);
    ASSERT_EQ(header.Read(context), kOk);
    EXPECT_EQ(header.channel_identification, 0xA5);
    EXPECT_EQ(header.channel_count, layout.channels);
    EXPECT_EQ(header.sample_bits, layout.bits);
    EXPECT_EQ(header.frame_bytes, layout.frame_bytes);
    std::vector<uint8_t> written;
    ASSERT_EQ(AppendBytes(header, written), kOk);
    EXPECT_EQ(written, wire);
  }

  // Capturing starts after the valid layouts, so the two messages belong to the two refused
  // headers in turn.
  const LogCapture log;
  for (const Bytes& wire : {Header(0, 0, 0, 0), Header(1000, 0, 0, 3)}) {
    ST302DataHeader header;
    BitstreamContext context = ReadContext(wire);
    EXPECT_EQ(header.Read(context), kBadData);
  }
  EXPECT_EQ(log.messages(),
            (std::vector<std::string>{"audio_packet_size(0) > 0(0)", "bits_per_sample(3) < reserved(3)"}));
}

TEST(ST302AccessUnit, UnpacksEveryWidthAndChannelCountAndLeavesItsBytesAlone) {
  for (const unsigned bits : {16, 20, 24}) {
    for (const size_t channel_count : {2, 4, 6, 8}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, " << channel_count << " channels");
      const Channels samples = Noise(channel_count, 9, bits, bits + channel_count);
      // The 0xEE tail is one byte short of a 16-bit frame, 4 bytes for two channels and 19 for
      // eight, so it cannot add a tenth frame at any width.
      const Bytes wire = AccessUnit(bits, samples, {}, 0, Bytes(channel_count / 2 * 5 - 1, 0xEE));
      ST302AccessUnit unit(nullptr);
      // Three bytes stop inside the four-byte header, before the unit can know its size.
      EXPECT_EQ(Put(unit, ByteSpan(wire).first(3)), kOk);
      EXPECT_FALSE(unit.IsComplete());
      EXPECT_EQ(Put(unit, ByteSpan(wire).subspan(3)), kOk);
      ASSERT_TRUE(unit.IsComplete());
      EXPECT_EQ(Decoded(unit), samples);
      EXPECT_EQ(unit.Decode(), kOk);  // Again, as a flush after a refused delivery does.
      EXPECT_EQ(Decoded(unit), samples);
    }
  }
}

TEST(ST302AccessUnit, CompletesAtItsSizeAndRefusesMore) {
  const LogCapture log;
  const Bytes wire = AccessUnit(24, Noise(2, 256, 24));
  // 256 frames of 7 bytes are 1792. audio_packet_size leaves out the header, so the whole unit has
  // 1796 bytes and the first piece below is one byte short.
  ASSERT_EQ(ToHex(ByteSpan(wire).first(4)), ToHex(Header(1792, 0, 0, 2)));
  ST302AccessUnit unit(nullptr);
  EXPECT_EQ(Put(unit, ByteSpan(wire).first(1795)), kOk);
  EXPECT_FALSE(unit.IsComplete());
  EXPECT_EQ(Put(unit, ByteSpan(wire).subspan(1795)), kOk);
  EXPECT_EQ(unit.samples()[1].size(), 256u);
  // The count in the log includes the header and the size beside it does not: 1796 + 1 = 1797
  // against 1792.
  EXPECT_EQ(Put(unit, Bytes(1)), kBadData);

  unit.Reset();
  // This size would need 65539 bytes with its header, more than the unit holds. 4 + 65531 = 65535
  // just fits; the next byte is refused and size() stays as it was.
  EXPECT_EQ(Put(unit, Header(0xFFFF, 0, 0, 0)), kOk);
  EXPECT_EQ(Put(unit, Bytes(65531)), kOk);
  EXPECT_EQ(Put(unit, Bytes(1)), kBadData);
  EXPECT_EQ(unit.size(), 65535u);
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"Incorrect audio_packet_size: 1797 > 1792",
                                                      "ST302 AU buffer overflow: 65536 > 65535"}));
}

TEST(ST302AccessUnit, DecodesNothingWithoutAHeader) {
  const LogCapture quiet;
  ST302AccessUnit unit(nullptr);
  // A good unit goes first, so that there are old samples which Decode must not show again after
  // the Reset.
  EXPECT_EQ(Put(unit, AccessUnit(16, Noise(2, 4, 16))), kOk);
  unit.Reset();
  EXPECT_EQ(Put(unit, Bytes(3)), kOk);
  EXPECT_EQ(unit.Decode(), kOk);
  EXPECT_EQ(unit.samples()[0].size(), 0u);
  EXPECT_EQ(Put(unit, Bytes(5)), kBadData);  // audio_packet_size 0
  EXPECT_EQ(unit.Decode(), kOk);
  EXPECT_EQ(unit.samples()[0].size(), 0u);
}

TEST(ST302AccessUnit, ReportsEachChangedBlockOnceAcrossUnits) {
  const Block a = Professional({{0, 0x81}}), b = Professional({{0, 0x82}}), c = Professional({{0, 0x83}});
  Recorder recorder;
  ST302AccessUnit unit(&recorder);
  const auto put = [&](const std::vector<Block>& blocks) {
    // Reset drops the unit but not the blocks last seen; otherwise the second put of the same four
    // would report them again.
    unit.Reset();
    // 400 frames hold two whole blocks per channel (384 frames). The second equals the first and
    // is not reported.
    EXPECT_EQ(Put(unit, AccessUnit(20, Noise(4, 400, 20), CarryBlocks(blocks))), kOk);
    return std::exchange(recorder.reports, {});
  };
  EXPECT_EQ(put({a, b, c, a}), (Reports{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
  EXPECT_EQ(unit.channel_status(0, 0).derived_sample_rate, 48000u);
  EXPECT_EQ(unit.channel_status(0, 1).derived_sample_rate, 44100u);
  EXPECT_EQ(unit.channel_status(1, 0).derived_sample_rate, 32000u);
  EXPECT_EQ(put({a, b, c, a}), Reports{});

  Block changed = a;
  // Byte 6 alters none of the derived values, so the comparison has to cover the raw bytes. The
  // CRCC is taken over bytes 0 to 22 and must be renewed, or the block would be refused.
  changed[6] = 'X';
  changed[23] = crc8_aes3(changed);
  EXPECT_EQ(put({a, b, c, changed}), (Reports{{1, 1}}));
  // Going back to a is a change too: a block is compared with the last one of its channel, not
  // with those before it.
  EXPECT_EQ(put({a, b, c, a}), (Reports{{1, 1}}));
}

TEST(ST302AccessUnit, AssemblesABlockFromTheFirstChannelsStartWithinOneUnit) {
  const Block a = Professional({{0, 0x81}});
  const SideBits carry = CarryBlocks({a, a}, 100);
  Recorder recorder;
  ST302AccessUnit unit(&recorder);
  // A start on the second channel of the pair alone starts nothing.
  const SideBits second_only = [&](size_t frame, size_t channel) -> uint8_t {
    return (carry(frame, channel) & kC) | (channel == 1 && frame == 100 ? kF : 0);
  };
  // Frames 100 to 291 would fit in these 300, so the missing report is due to the channel of the
  // start and not to a lack of frames.
  EXPECT_EQ(Put(unit, AccessUnit(16, Noise(2, 300, 16), second_only)), kOk);
  EXPECT_EQ(recorder.reports, Reports{});

  // The block from frame 100 to 291 does not fit the first unit; the next starts in the second.
  for (const size_t first_frame : {0, 200}) {
    unit.Reset();
    // The second unit has frames 200 to 599, where the start at 292 leads to a block that ends at
    // 483.
    EXPECT_EQ(Put(unit, AccessUnit(16, Noise(2, first_frame + 200, 16), carry, first_frame)), kOk);
    EXPECT_EQ(recorder.reports, first_frame ? (Reports{{0, 0}, {0, 1}}) : Reports{});
  }
}

TEST(ST302AccessUnit, AssemblesABlockAcrossWholeUnitsAndDropsItWhereAUnitLosesBytes) {
  const SideBits carry = CarryBlocks({Professional({{0, 0x81}}), Professional({{0, 0x82}})});
  Recorder recorder;
  const auto put = [&](ST302AccessUnit& unit, size_t first_frame, size_t bytes = SIZE_MAX) {
    // NextUnit instead of Reset keeps the bits collected from the unit before.
    unit.NextUnit();
    const Bytes wire = AccessUnit(16, Noise(2, 100, 16), carry, first_frame);
    EXPECT_EQ(Put(unit, ByteSpan(wire).first(std::min(bytes, wire.size()))), kOk);
    return std::exchange(recorder.reports, {});
  };
  // Units of 100 frames: the block of frames 0 to 191 ends in the second; the next, the same, is not reported.
  ST302AccessUnit whole(&recorder);
  for (const size_t first_frame : {0, 100, 200, 300}) {
    EXPECT_EQ(put(whole, first_frame), first_frame == 100 ? (Reports{{0, 0}, {0, 1}}) : Reports{}) << first_frame;
  }

  // The block that starts at frame 768 loses its frames 850 to 899; the next starts at 960 and ends at 1151.
  ST302AccessUnit cut(&recorder);
  const LogCapture log;
  EXPECT_EQ(put(cut, 700), Reports{});
  // The header and 50 frames of 5 bytes: frames 800 to 849 arrive, and the unit stays short of its
  // declared size.
  EXPECT_EQ(put(cut, 800, 4 + 50 * 5), Reports{});
  for (const size_t first_frame : {900, 1000}) EXPECT_EQ(put(cut, first_frame), Reports{}) << first_frame;
  EXPECT_EQ(put(cut, 1100), (Reports{{0, 0}, {0, 1}}));
  // The block with the gap is dropped without a CRCC comparison, which would have logged a
  // mismatch.
  EXPECT_EQ(log.messages(), std::vector<std::string>{});
}

TEST(ST302AccessUnit, BlocksRunOnWithoutAnotherStart) {
  const Block at_48k = Professional({{0, 0x81}}), at_44k = Professional({{0, 0x82}});
  const SideBits first = CarryBlocks({at_48k, at_48k}), second = CarryBlocks({at_44k, at_44k});
  const SideBits one_start = [&](size_t frame, size_t channel) -> uint8_t {
    return frame < 192 ? first(frame, channel) : second(frame, channel) & kC;
  };
  Recorder recorder;
  ST302AccessUnit unit(&recorder);
  // The second block begins at frame 192 with no start flag. A unit that waited for one would give
  // two reports here instead of four.
  EXPECT_EQ(Put(unit, AccessUnit(16, Noise(2, 384, 16), one_start)), kOk);
  EXPECT_EQ(recorder.reports, (Reports{{0, 0}, {0, 1}, {0, 0}, {0, 1}}));
  EXPECT_EQ(unit.channel_status(0, 1).derived_sample_rate, 44100u);
}

TEST(ST302AccessUnit, KeepsTheAudioOfABlockThatFailsAndLogsItOncePerChange) {
  const Block consumer{};
  Block bad_crcc = Professional({{0, 0x81}});
  // Inverting the stored code turns 217 into 38, the value in the log.
  bad_crcc[23] ^= 0xFF;
  const LogCapture log;
  Recorder recorder;
  ST302AccessUnit unit(&recorder);
  for (const Block& block : {consumer, consumer, bad_crcc, bad_crcc}) {
    // 500 frames carry a block twice per channel, and each block value is sent in two units
    // running. The four failures of a channel are logged once, which leaves two messages per
    // value, one for each channel.
    const Channels samples = Noise(2, 500, 24, block[0]);
    unit.Reset();
    EXPECT_EQ(Put(unit, AccessUnit(24, samples, CarryBlocks({block, block}))), kOk);
    EXPECT_EQ(Decoded(unit), samples);
    EXPECT_FALSE(unit.channel_status(0, 0).decoded);
  }
  EXPECT_EQ(recorder.reports, Reports{});
  const std::vector<std::string> expected = {"use_of_channel_status_block(0) == 1(1)",
                                             "use_of_channel_status_block(0) == 1(1)",
                                             "CRCC(38) == crc8_aes3(data)(217)", "CRCC(38) == crc8_aes3(data)(217)"};
  EXPECT_EQ(log.messages(), expected);
}

}  // namespace
}  // namespace test
