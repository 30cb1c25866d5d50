/*
 * Checks the T2-MI header and payload classes field by field: wire bytes are read, compared with
 * the expected fields and written back. Refusals are matched by the text of the failed check,
 * which quotes the value found, or by the result code alone when the data runs out. Lengths inside
 * these structures count bits, while the data behind them fills whole bytes.
 */
#include <gtest/gtest.h>

#include "bitstream/common/render.h"
#include "bitstream/dvb_t2mi/t2mi_packet.h"
#include "bitstream/dvb_t2mi/t2mi_payloads.h"
#include "bitstream/support/wire_check.h"

namespace test {
namespace {

using namespace bitstream;

TEST(T2miPacket, HeaderReadsWithItsChecks) {
  ExpectWire<T2MI_packet>("21 FC F0 00 00 B8", "packet_type=0x21 packet_count=0xFC superframe_idx=15 payload_len=184");
  EXPECT_EQ(ReadAs<T2MI_packet>("21 FC F0 00 00 B8"), T2MI_packet(0x21, 0xFC, 15, 184));
  // The reserved field is the 12 bits behind superframe_idx, so the bytes 01 00 read as 256.
  ExpectRefused<T2MI_packet>("00 00 01 00 00 00", "reserved(256) == 0(0)");
  // The rest of each header is valid, so the type alone causes the refusal.
  for (const char* type : {"02", "12", "22", "32", "FF"}) {
    ExpectRefused<T2MI_packet>(Hex(std::string(type) + " 00 00 00 00 00"),
                               "is_packet_type_valid((T2MI_packet_type)packet_type._)(false) == true");
  }
  const T2MI_packet l1 = ReadAs<T2MI_packet>("10 01 20 00 02 28");
  EXPECT_EQ(to_string(&l1, VisitMode::kText),
            "T2MI_header\n    packet_type = 0x10 (16)\n    packet_count = 0x1 (1)\n    superframe_idx = 0x2 (2)\n"
            "    payload_len = 0x228 (552)");
}

TEST(T2miPayloads, ReadAndRewrite) {
  ExpectWire<BasebandFrame>("01 66 80", "frame_idx=1 plp_id=0x66 intl_frame_start=1");
  // Each sample takes 3 bytes, two signed 12-bit numbers: 800 is -2048 and 7FF is 2047. No count
  // is sent; the samples run to the end of the data, hence open_ended.
  ExpectWire<AuxiliaryStreamIQData>("05 A0 00 8007FF FFF001",
                                    "frame_idx=5 aux_id=10 aux_stream_data.#=2 "
                                    "aux_stream_data.0.I=-2048 aux_stream_data.0.Q=2047 "
                                    "aux_stream_data.1.I=-1 aux_stream_data.1.Q=1",
                                    {.open_ended = true});
  // The corpus's timestamp, then one with every time bit set.
  ExpectWire<DVBT2_timestamp>("02 0000000000 5949EAA0 00", "bw=2 seconds_since_2000=0 subseconds=0x2CA4F55 utco=0");
  // The last 40 bits hold 27 bits of subseconds and 13 of utco, so the low 5 bits of the
  // subseconds' fourth byte already belong to utco. Above, 5949EAA0 shifted right by 5 gives
  // 0x2CA4F55.
  ExpectWire<DVBT2_timestamp>("0F FFFFFFFFFF FFFFFFFF FF",
                              "bw=15 seconds_since_2000=0xFFFFFFFFFF "
                              "subseconds=0x7FFFFFF utco=0x1FFF");
  // Behind the reserved bits, the last byte holds 3 bits of s1_field and 4 of s2_field: 5A is 0
  // 101 1010, giving 5 and 10.
  ExpectWire<FEF_part_null>("07 00 5A", "fef_idx=7 s1_field=5 s2_field=10");
  ExpectWire<FEF_part_IQ_data>("07 00 5A 001FFF", "fef_part_data.#=1 fef_part_data.0.I=1 fef_part_data.0.Q=-1",
                               {.open_ended = true});
}

TEST(T2miPayloads, L1SignallingIsSizedByItsBitLengths) {
  const Bytes pre = RandomBytes(L1_current::kL1PreSize);
  // L1PRE has a fixed size and no length of its own. The other lists follow a 16-bit length in
  // bits: 9 bits take the two bytes A5 80, and 0 bits take none.
  const Bytes current = BitPacker()
                            .Bits(8, 3)
                            .Bits(8, 0)
                            .Raw(pre)
                            .Bits(16, 9)
                            .Raw(Hex("A5 80"))
                            .Bits(16, 0)
                            .Bits(16, 16)
                            .Raw(Hex("12 34"))
                            .bytes();
  ExpectWire<L1_current>(current,
                         "frame_idx=3 L1PRE.#=21 L1CONF_LEN=9 L1CONF=[0xA5,0x80] L1DYN_CURR_LEN=0 "
                         "L1DYN_CURR=[] L1EXT=[0x12,0x34] L1PRE.20=" +
                             std::to_string(pre[20]));

  const Bytes future = BitPacker()
                           .Bits(8, 4)
                           .Bits(8, 0)
                           .Bits(16, 1)
                           .Raw(Hex("80"))
                           .Bits(16, 12)
                           .Raw(Hex("AB C0"))
                           .Bits(8, 2)
                           .Bits(8, 7)
                           .Bits(16, 8)
                           .Raw(Hex("55"))
                           .Bits(8, 9)
                           .Bits(16, 0)
                           .bytes();
  ExpectWire<L1_future>(future,
                        "frame_idx=4 L1DYN_NEXT=[0x80] L1DYN_NEXT2_LEN=12 NUM_INBAND=2 INBAND.#=2 "
                        "INBAND.0.PLP_ID=7 INBAND.0.INBAND=[0x55] INBAND.1.PLP_ID=9 INBAND.1.INBAND_LEN=0");

  // Two in-band blocks announced, one there.
  L1_future cut;
  // The last block is 3 bytes, an id and a zero length, so the cut removes exactly that block. The
  // read fails, but the block read before it stays in the object.
  EXPECT_EQ(ReadInto(cut, ByteSpan(future).first(future.size() - 3)), kNotEnoughData);
  EXPECT_EQ(cut.INBAND.size(), 1U);

  // A byte list that its length does not cover is not written.
  L1_current changed = ReadAs<L1_current>(current);
  // L1CONF now has 3 bytes while 9 bits cover only 2. A length of 17 bits rounds up to 3 bytes and
  // fits again.
  changed.L1CONF.push_back(0);
  EXPECT_EQ(MeasureResult(changed), kBadData);
  changed.L1CONF_LEN = 17;
  EXPECT_EQ(MeasureResult(changed), kOk);
}

// The number in each message is the value of the whole reserved field, not of a single bit: A8 00
// leaves 0x800, or 2048, in the 12 bits behind aux_id.
TEST(T2miPayloads, RefuseReservedBitsThatAreSet) {
  ExpectRefused<BasebandFrame>("01 66 01", "reserved(1) == 0(0)");
  ExpectRefused<AuxiliaryStreamIQData>("05 A8 00", "reserved(2048) == 0(0)");
  ExpectRefused<DVBT2_timestamp>("12 0000000000 00000000 00", "reserved(1) == 0(0)");
  ExpectRefused<L1_current>("00 01", "reserved(1) == 0(0)");
  ExpectRefused<L1_future>("00 80", "reserved(128) == 0(0)");
  ExpectRefused<FEF_part_null>("07 00 DA", "reserved(1) == 0(0)");
  ExpectRefused<BasebandFrame>("01 66", "", kNotEnoughData);
}

TEST(T2miPayloads, TimestampDerivesItsTimeAndTheAllOnesMark) {
  const DVBT2_timestamp ones = ReadAs<DVBT2_timestamp>("0F FFFFFFFFFF FFFFFFFF FF");
  EXPECT_TRUE(ones.all_ones);
  EXPECT_EQ(ones.combined_time, ~uint64_t{0});
  // Each case clears the lowest bit of one field: the seconds, the subseconds (DF clears bit 5,
  // just above utco's share) and utco. Any one of them is enough to lose the mark.
  for (const char* one_bit_less :
       {"0F FFFFFFFFFE FFFFFFFF FF", "0F FFFFFFFFFF FFFFFFDF FF", "0F FFFFFFFFFF FFFFFFFF FE"}) {
    EXPECT_FALSE(ReadAs<DVBT2_timestamp>(one_bit_less).all_ones) << one_bit_less;
  }
  const DVBT2_timestamp time = ReadAs<DVBT2_timestamp>("00 0000000102 00000060 00");
  // combined_time counts in units of 2^-27 seconds: the seconds shifted left by 27 plus the
  // subseconds, here 0x60 >> 5 = 3.
  EXPECT_EQ(time.combined_time, (uint64_t{0x102} << 27) + 3);
  EXPECT_EQ(time, DVBT2_timestamp(0, 0x102, 3, 0));

  DVBT2_timestamp untouched(1, 2, 3, 4);
  // The reserved bits come first, so the read is refused before any field changes.
  EXPECT_EQ(ReadInto(untouched, Hex("F0 0000000000 00000000 00")), kBadData);
  EXPECT_EQ(untouched, DVBT2_timestamp(1, 2, 3, 4));
}

TEST(T2miPayloads, SamplesAreSignedAndARemainderIsLeft) {
  // Three bytes of header and two samples of 3 bytes make 9; the AB is too short for a third
  // sample and stays unread.
  const Bytes wire = Hex("05 A0 00 800 7FF FFF 001 AB");
  BitstreamContext context = ReadContext(wire);
  AuxiliaryStreamIQData aux;
  ASSERT_EQ(aux.Read(context), kOk);
  EXPECT_EQ(aux, AuxiliaryStreamIQData(5, 10, {{-2048, 2047}, {-1, 1}}));
  EXPECT_EQ(BytesLeft(context), 1U);
  EXPECT_EQ(ToHex(Written(aux)), ToHex(ByteSpan(wire).first(9)));

  // The text form shows a negative sample as its unsigned 32-bit pattern, while JSON keeps the
  // sign.
  IQ_data sample(-1, 5);
  EXPECT_EQ(to_string(&sample, VisitMode::kText), "I = 0xFFFFFFFF (4294967295)\nQ = 0x5 (5)");
  EXPECT_EQ(to_string(&sample, VisitMode::kJsonWrite), R"({"I":-1,"Q":5})");
}

}  // namespace
}  // namespace test
