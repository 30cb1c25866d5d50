/*
 * Checks the PES packet header: its optional fields, the refusal of bad markers and lengths, the
 * payload length derived on reading, and the lengths computed before writing. Layouts are given as
 * hex and compared with the printed fields, where a dash stands for a field that is not there.
 * Payload bytes are not part of the object; only their count is, and it feeds PES_packet_length
 * when the header is measured.
 */
#include "bitstream/mpeg2s/packets/pes_packet.h"

#include "bitstream/support/wire_check.h"

namespace bitstream {
namespace {

using test::ExpectRefused;
using test::ExpectWire;
using test::Hex;
using test::ReadAs;
using test::Written;

// In the full header, 1A is 26 bytes: 10 for PTS and DTS, 6 for ESCR, 3 for ES_rate, 1 each for
// trick mode and copy info, 2 for the CRC and 3 of extension. The time stamp 29 0001 0003 splits
// into 4, 0 and 1 between marker bits, so 4 << 30 | 1. An extension flag with no header bytes
// behind it is cleared on rewriting.
TEST(PesPacket, Layouts) {
  ExpectWire<PesPacket>("000001 E0 0000 80 80 05 29 0001 0003", "PES_packet_length=0 PTS=0x100000001 DTS=-");
  ExpectWire<PesPacket>("000001 C0 0100 AD FF 1A 31 0001 0005 11 0001 0003 C4 0004 0014 03 800007 13 85 1234 1E 6001",
                        "PES_scrambling_control=2 PES_priority=1 data_alignment_indicator=1 copyright=0 PTS=2 DTS=1 "
                        "ESCR=601 ES_rate=3 trick_mode_control=0 field_id=2 intra_slice_refresh=0 "
                        "frequency_truncation=3 additional_copy_info=5 previous_PES_packet_CRC=0x1234 "
                        "PES_extension_data=[0x1E,0x60,1]");
  ExpectWire<PesPacket>("000001 E0 0004 80 48 01 95", "PTS_DTS_flags=1 PTS=- rep_cntrl=21");
  ExpectWire<PesPacket>("000001 E0 0004 80 08 01 4F", "field_id=1 rep_cntrl=-");
  ExpectWire<PesPacket>("000001 E0 0004 80 08 01 DF", "trick_mode_control=6 field_id=-");
  ExpectWire<PesPacket>(test::Join({Hex("000001 BD 00B2 84 00 24"), test::Bytes(0x24, 0xFF)}), "PTS=-");
  ExpectWire<PesPacket>("000001 BF 03D4", "PES_packet_length=980 PTS_DTS_flags=-");
  ExpectWire<PesPacket>("000001 BE 0003 FFFFFF", "PES_packet_length=3", {.open_ended = true});
  ExpectWire<PesPacket>("000001 E0 0000 80 01 00", "PES_extension_flag=1", {.rewritten = "000001 E0 0000 80 00 00"});
}

// The four bits before a PTS depend on the flags: 0010 when it stands alone, 0011 when a DTS
// follows. In the N1 case a header length of 4 is less than the 5 bytes of the PTS, and the
// difference of -1 appears as an unsigned number that the limit of 32 catches.
TEST(PesPacket, Checks) {
  ExpectRefused<PesPacket>("000002", "packet_start_code_prefix(2) == 0x000001(1)");
  ExpectRefused<PesPacket>("000001 E0 0000 40", "reserved(1) == 0b10(2)");
  ExpectRefused<PesPacket>("000001 E0 0000 80 80 05 31 0001 0001", "reserved(3) == 0b0010(2)");
  ExpectRefused<PesPacket>("000001 E0 0000 80 C0 0A 21 0001 0001", "reserved(2) == 0b0011(3)");
  ExpectRefused<PesPacket>("000001 E0 0000 80 C0 0A 31 0001 0001 01", "reserved(0) == 0b0001(1)");
  ExpectRefused<PesPacket>("000001 E0 0000 80 10 03 800006", "reserved(0) == ones(1)");
  ExpectRefused<PesPacket>("000001 E0 0000 80 81 04 21 0001 0001", "N1(4294967295) <= 32(32)");
  ExpectRefused<PesPacket>("000001 E0 0000 80 00 02 FF", "", kNotEnoughData);
}

TEST(PesPacket, PayloadLengthFollowsFromTheLengths) {
  // For a bounded packet with the optional header, the payload is the length less 3 fixed bytes
  // and the header data: 5 - 3 - 1 = 1. No value is expected where nothing remains, where the
  // length is 0, or for padding.
  const std::pair<const char*, std::optional<uint32_t>> kCases[] = {
      {"000001 C0 0005 80 00 01 FF", 1}, {"000001 C0 0004 80 00 01 FF", {}}, {"000001 FF 0007", 7},
      {"000001 E0 0000 80 00 00", {}},   {"000001 BE 0001 FF", {}},
  };
  // One object serves all cases, so a payload length left over from the case before would show.
  PesPacket packet;
  for (const auto& [wire, length] : kCases) {
    ASSERT_EQ(test::ReadInto(packet, Hex(wire)), kOk);
    EXPECT_EQ(packet.payload_length, length) << wire;
  }
}

TEST(PesPacket, MeasureSetsTheLengthsAndWriteNeedsThem) {
  PesPacket packet;
  packet.stream_id = 0xE0;
  packet.PTS_DTS_flags = 3;
  test::Bytes buffer(32);
  BitstreamContext context = WriteContext(buffer);
  // The lengths have not been measured yet, so Write refuses before it puts out a byte. Written
  // below succeeds because it measures first.
  EXPECT_EQ(packet.Write(context), kBadData);
  EXPECT_EQ(context.cursor, context.begin);

  EXPECT_EQ(Written(packet), Hex("000001 E0 000D 80 C0 0A 31 0001 0001 11 0001 0001"));
  // The 13 is 3 fixed bytes plus 10 of time stamps, so this reaches the largest 16-bit length
  // exactly, and one more byte of payload must fail.
  packet.payload_length = 0xFFFF - 13;
  EXPECT_EQ(ReadAs<PesPacket>(Written(packet)).PES_packet_length, 0xFFFF);
  ++*packet.payload_length;
  EXPECT_EQ(test::MeasureResult(packet), kBadData);
}

TEST(PesPacket, TimeStampsPrintAsWideNumbers) {
  const auto packet = ReadAs<PesPacket>("000001 E0 0000 80 80 05 21 0001 0021");
  EXPECT_TRUE(to_string(&packet, VisitMode::kText).ends_with("\n    PTS = 0x10 (16)"));
  // A 33-bit value does not fit in eight hex digits, hence ten digits and the 64-bit suffix.
  EXPECT_NE(to_string(&packet, VisitMode::kHex).find("0x0000000010ULL"), std::string::npos);
}

}  // namespace
}  // namespace bitstream
