/*
 * Checks how a caption distribution packet is read and written against byte strings worked out by
 * hand. Helpers compare the parsed fields, the bytes written back, or the message of a refusal.
 * The checksum covers the bytes before it, so whole packets that break another rule carry a
 * checksum that fits, and the refusal then names that rule. The last tests cover sections that are
 * stepped over and a count too large for its field.
 */
#include <gtest/gtest.h>

#include "bitstream/ancillary_data/caption_distribution_packet.h"
#include "bitstream/support/wire_check.h"

namespace test {
namespace {

using namespace bitstream;

/// `digits` and the byte that brings their sum to 0 modulo 256.
Bytes Sealed(const char* digits) {
  Bytes bytes = Hex(digits);
  uint8_t sum = 0;
  for (const uint8_t byte : bytes) sum += byte;
  // The sum wraps at 8 bits. The first ten bytes of the smallest packet add up to 464, which wraps
  // to 208, and -208 cast back to a byte is 48, or 0x30.
  bytes.push_back(static_cast<uint8_t>(-sum));
  return bytes;
}

TEST(CaptionDistributionPacket, ReadsTheSmallestPacket) {
  ExpectWire<cdp>("96 69 0B 4F 01 00 01 74 00 01 30",
                  "cdp.cdp_header.cdp_length=11 cdp.cdp_header.cdp_frame_rate=4 cdp.cdp_header.ccdata_present=0 "
                  "cdp.cdp_header.cdp_hdr_sequence_cntr=1 cdp.cdp_footer.cdp_ftr_sequence_cntr=1 "
                  "cdp.cdp_footer.packet_checksum=0x30 cdp.ccdata_section=-");
  // A sequence counter raised by 1 wants a checksum one lower, 47. In the next case the eleven
  // bytes before the extra 00 already sum to 0, hence checksum(0).
  ExpectRefused<cdp>("96 69 0B 4F 01 00 02 74 00 01 30", "packet_checksum(48) == checksum(47)");
  ExpectRefused<cdp>("96 69 0B 4F 01 00 01 74 00 01 30 00", "packet_checksum(48) == checksum(0)");
  // In these three the last byte moves as far as the altered byte does, the other way: 0x6A is one
  // more than 0x69, so 0x30 becomes 0x2F.
  ExpectRefused<cdp>("96 6A 0B 4F 01 00 01 74 00 01 2F", "cdp_identifier(38506) == 0x9669(38505)");
  ExpectRefused<cdp>("96 69 0B 40 01 00 01 74 00 01 3F", "reserved(0) == ones(15)");
  ExpectRefused<cdp>("96 69 0B 4F 00 00 01 74 00 01 31", "reserved(0) == ones(1)");
  // 0x75 is not the footer's id but the lowest id of the sections that are stepped over, and the
  // input ends before its length.
  ExpectRefused<cdp>("96 69 0B 4F 01 00 01 75", "", kNotEnoughData);

  cdp blank;
  blank.header.cdp_frame_rate = 4;
  EXPECT_EQ(ToHex(Written(blank)), ToHex(Hex("96 69 0B 4F 01 00 00 74 00 00 32")));
  EXPECT_EQ(ReadAs<cdp>(Written(blank)), blank);
}

// 0xF7 announces all three sections. The length 0x28 is 7 bytes of header, 5 of time code, 2 + 2 *
// 3 of caption data, 2 + 2 * 7 of service info and 4 of footer.
TEST(CaptionDistributionPacket, ReadsEverySection) {
  // 12:34:56;23 drop frame; two caption data pairs; two services, with a 5-bit and a 6-bit number.
  ExpectWire<cdp>(
      Sealed("9669 28 4F F7 1234  71 D2 B4 56 A3  72 E2 FC942C FD8080  "
             "73 D2 F1656E67C1FFFF A1737061C1FFFF  74 1234"),
      "cdp.cdp_header.cdp_length=40 cdp.cdp_header.svc_info_change=0 cdp.cdp_header.svc_info_complete=1 "
      "cdp.time_code_section.tc_10hrs=1 cdp.time_code_section.tc_1hrs=2 cdp.time_code_section.tc_10min=3 "
      "cdp.time_code_section.tc_1min=4 cdp.time_code_section.tc_10sec=5 cdp.time_code_section.tc_1sec=6 "
      "cdp.time_code_section.drop_frame_flag=1 cdp.time_code_section.tc_10fr=2 "
      "cdp.time_code_section.tc_1fr=3 cdp.ccdata_section.marker_bits_3=7 cdp.ccdata_section.cc_count=2 "
      "cdp.ccdata_section.entries.0.marker_bits_5=31 cdp.ccdata_section.entries.0.cc_data_1=0x94 "
      "cdp.ccdata_section.entries.1.cc_type=1 cdp.ccsvcinfo_section.svc_count=2 "
      "cdp.ccsvcinfo_section.entries.0.csn_size=1 cdp.ccsvcinfo_section.entries.0.caption_service_number=17 "
      "cdp.ccsvcinfo_section.entries.0.svc_data_byte_1=0x65 "
      "cdp.ccsvcinfo_section.entries.1.caption_service_number=33 "
      "cdp.ccsvcinfo_section.entries.1.svc_data_byte_6=0xFF");
  ExpectWire<cdp>(Sealed("9669 0D 4F 41 0001 72 E0 74 0001"), "cdp.ccdata_section.entries.#=0");
  ExpectRefused<cdp>(Sealed("9669 0D 4F 41 0001 72 C0 74 0001"), "marker_bits_3(6) == 0b111(7)");
  ExpectRefused<cdp>(Sealed("9669 10 4F 41 0001 72 E1 7C942C 74 0001"), "marker_bits_5(15) == 0b11111(31)");
  ExpectRefused<cdp>(Sealed("9669 0F 4F 21 0001 73 41 C1 74 0001"), "reserved(0) == ones(1)");
  ExpectRefused<cdp>(Sealed("9669 10 4F 81 0001 70 D2 B4 56 A3 74 0001"), "time_code_section_id(112) == 0x71(113)");
  ExpectRefused<cdp>(Sealed("9669 10 4F 81 0001 71 D2 B4 56 E3 74 0001"), "reserved(1) == 0(0)");
}

TEST(CaptionDistributionPacket, FutureSectionsAreSteppedOverAndLeftOut) {
  // The rewrite loses the four bytes 75 02 AA BB, so the length falls from 15 to 11 and the
  // checksum is 0x30 again.
  ExpectWire<cdp>(Sealed("9669 0F 4F 01 0001 75 02 AABB 7400 01"), "cdp.cdp_header.cdp_length=15",
                  {.rewritten = Wire("96 69 0B 4F 01 00 01 74 00 01 30")});
  // A length that does not fit is read as it stands; Measure puts it right.
  ExpectWire<cdp>(Sealed("9669 20 4F 01 0001 7400 01"), "cdp.cdp_header.cdp_length=32",
                  {.rewritten = Wire("96 69 0B 4F 01 00 01 74 00 01 30")});
  ExpectRefused<cdp>(Sealed("9669 0F 4F 01 0001 70 02 AABB 7400 01"), "future_section_id(112) >= 0x75(117)");
  ExpectRefused<cdp>(Sealed("9669 0F 4F 01 0001 F0 02 AABB 7400 01"), "future_section_id(240) <= 0xEF(239)");

  // One call steps over both sections, one with a single byte and one empty, and leaves the footer
  // id 0x74 unread for its caller.
  const Bytes sections = Hex("75 01 AA EF 00 74");
  BitstreamContext context = ReadContext(sections);
  EXPECT_EQ(FutureSection_OP_READ(context), kOk);
  EXPECT_EQ(BytesLeft(context), 1U);
  const Bytes cut = Hex("75 05 AA");
  context = ReadContext(cut);
  EXPECT_EQ(FutureSection_OP_READ(context), kNotEnoughData);
}

TEST(CaptionDistributionPacket, MeasureRefusesCountsThatDoNotFit) {
  cdp packet;
  packet.header.ccdata_present = 1;
  // The count has 5 bits, so 31 entries are the most; 32 would wrap to 0.
  packet.ccdata.entries.resize(32);
  EXPECT_EQ(MeasureResult(packet), kBadData);
  packet.ccdata.entries.resize(31);
  const Bytes written = Written(packet);
  EXPECT_EQ(written.size(), 7 + 2 + 31 * 3 + 4U);
  EXPECT_EQ(ReadAs<cdp>(written), packet);
}

}  // namespace
}  // namespace test
