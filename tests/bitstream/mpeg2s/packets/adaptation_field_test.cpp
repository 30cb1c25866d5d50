/*
 * Checks how an adaptation field and the private data items inside it are read, measured and
 * written, mostly as hex wire bytes set against a line of expected field values. One helper wraps
 * raw items in a minimal field, so that item tests go through the field's own reader. Refusals are
 * matched by the text of the failed condition, with the values it saw in brackets. Tests that
 * build objects by hand rely on measuring, which stores the computed lengths in the object, so a
 * later write of the same object starts from them.
 */
#include "bitstream/mpeg2s/packets/adaptation_field.h"

#include "bitstream/support/wire_check.h"
#include "support/log_capture.h"

namespace bitstream {
namespace {

using test::ExpectRefused;
using test::ExpectWire;
using test::Hex;
using test::ToHex;
using test::Written;

// The added 2 covers the flags byte and the private data length byte, both of which
// adaptation_field_length counts. Four bytes of items thus give 06 02 04 and then the items.
test::Bytes WithPrivateData(const char* digits) {
  const test::Bytes items = Hex(digits);
  return test::BitPacker().Bits(8, items.size() + 2).Bits(8, 0x02).Sized(8, items).bytes();
}

// A clock reference is a 33-bit base times 300 plus a 9-bit extension: 00000001 7E01 holds base 2
// and extension 1, so 601. The OPCR case has the largest base and extension 299, the highest value
// possible. In the long case the extension's 13 bytes are 1 of flags, 2, 3 and 5 of fields and 2
// reserved, and the last FF is stuffing of the outer field.
TEST(AdaptationField, Layouts) {
  ExpectWire<AdaptationField>("00", "adaptation_field_length=0 PCR_flag=-");
  ExpectWire<AdaptationField>("01 A0", "discontinuity_indicator=1 elementary_stream_priority_indicator=1 PCR=-");
  ExpectWire<AdaptationField>("0A 50 00000001 7E01 FFFFFF", "random_access_indicator=1 PCR=601");
  ExpectWire<AdaptationField>("08 0C FFFFFFFF FF2B FE", "OPCR=2576980377599 splice_countdown=-2");
  ExpectWire<AdaptationField>("10 01 0D FF 8123 C45678 A9 0001 0003 FFFF FF",
                              "ltw_valid_flag=1 ltw_offset=0x123 piecewise_rate=0x45678 splice_type=10 "
                              "DTS_next_AU=0x100000001 af_descriptors=-");
  ExpectWire<AdaptationField>("03 01 01 0F", "af_descriptors=[]");
  // Timeline and location descriptors, whose tags mean something else in a PMT.
  ExpectWire<AdaptationField>("0A 01 08 0F 04 02 AABB 05 01 CC",
                              "af_descriptors.0.descriptor_data=[0xAA,0xBB] af_descriptors.1.descriptor_tag=5");
}

// The flags byte and a PCR need 7 bytes, so a length of 6 is refused. An extension length of 0
// leaves no room for the extension's own flags byte, and the 255 in the message equals 0 - 1 in
// eight bits.
TEST(AdaptationField, Checks) {
  ExpectRefused<AdaptationField>("06 10 00000001 7E01", "adaptation_field_length(6) >= remainder(7)");
  ExpectRefused<AdaptationField>("07 10 00000001 7F2C", "PCR_ext(300) < 300(300)");
  ExpectRefused<AdaptationField>("03 02 02 00", "bitstream_remaining_bytes(bs)(1) >= transport_private_data_length(2)");
  ExpectRefused<AdaptationField>("03 01 00 0F", "bitstream_remaining_bytes(bs)(0) >= N(255)");
  ExpectRefused<AdaptationField>("03 01 00 1F", "", kNotEnoughData);
}

TEST(AdaptationField, MeasureSetsTheLengthsFromTheContent) {
  AdaptationField field;
  field.PCR_flag = 1;
  field.PCR = 601;
  EXPECT_EQ(Written(field), Hex("07 10 00000001 7E01"));

  // This replaces the whole flags byte, so the PCR set above is no longer written.
  field.SetFlags(0x03);
  field.ltw_flag = 1;
  field.private_data = {std::make_shared<AnnouncementSwitching>()};
  field.af_descriptors = {std::make_shared<UserPrivateDescriptor>(4)};
  EXPECT_EQ(Written(field), Hex("0C 03 04 0102 0000 05 8F 0000 0400"));
  field.private_data.clear();
  field.af_descriptors.clear();
  // The outer length stays at the 12 measured before, and the 6 bytes set free become stuffing.
  // The extension length does shrink, from 5 to 3, because with af_descriptor_not_present_flag at
  // 0 any spare bytes there would read as descriptors.
  EXPECT_EQ(Written(field), Hex("0C 03 00 03 8F 0000 FFFF FFFF FFFF"));

  // The extension takes 1 + 2 + 252 = 255 bytes and just fits its own length byte, but the field
  // around it then needs 258, more than eight bits can state.
  field.af_descriptors = {std::make_shared<UserPrivateDescriptor>(4, 0, test::Bytes(250))};
  EXPECT_EQ(test::MeasureResult(field), kBadData);
}

// An item's length decides which trailing parts exist: AU information of 2 bytes ends before the
// pulldown flags byte, while a third byte is read as those flags and later ones as reserved. In
// EBP groups the top bit says that another follows, so 85 86 07 are three groups with ids 5, 6 and
// 7.
TEST(PrivateData, Layouts) {
  ExpectWire<AnnouncementSwitching>("01 02 ABCD",
                                    "private_data_name='Announcement_switching' "
                                    "announcement_switching_flag_field=0xABCD");
  ExpectWire<AuInformation>("02 02 21 90",
                            "AU_coding_format=2 AU_coding_type_information=1 AU_ref_pic_idc=2 AU_pic_struct=1 "
                            "AU_Pulldown_info_present_flag=- AU_reserved_byte=[]");
  ExpectWire<AuInformation>("02 04 21 00 00 77", "AU_Pulldown_info_present_flag=0 AU_reserved_byte=[0x77]");
  ExpectWire<AuInformation>("02 11 21 0F 01020304 03 64 A5 28 ABC 12 34 0 81 09 55",
                            "AU_PTS_32=0x01020304 AU_frame_rate_code=3 AU_profile=100 AU_constraint_set2_flag=1 "
                            "AU_AVC_compatible_flags=5 AU_level=40 AU_max_I_picture_size=0xABC "
                            "AU_nominal_I_period=0x12 AU_max_I_period=0x34 AU_Pulldown_info=9 AU_reserved=0x55");
  ExpectWire<EBP_info>("DF 05 45425030 84", "private_data_name='EBP_info' EBP_concealment_flag=1 groups=-");
  ExpectWire<EBP_info>("DF 14 45425030 79 80 40 858607 8102030405060708 33 99",
                       "EBP_segment_flag=1 EBP_SAP_type=2 groups.#=3 groups.2.EBP_grouping_id=7 "
                       "EBP_acquisition_time=0x8102030405060708 EBP_ext_partitions=0x33 EBP_reserved_byte=[0x99]");
  // Data that follows no scheme is still rewritten as it came.
  ExpectWire<AdaptationField>(WithPrivateData("0102 0001 E5 40 1122"),
                              "private_data.1.private_data_name='Unknown private_data' private_data.1.data=[17,34]");
}

// An unknown tag or format identifier is reported but kept byte for byte. A known item that is too
// long loses its surplus, as 01 03 AAAA BB becomes 01 02 AAAA, and one that is too short is logged
// and dropped.
TEST(PrivateData, EachItemIsHeldToItsLength) {
  const struct {
    const char* item;
    const char* report;
    const char* kept;
    const char* message;
  } kCases[] = {
      {"05 02 1122", "8:5:80000005", "05 02 1122", nullptr},
      {"DF 04 41424344", "9:41424344:80000005", "DF 04 41424344", nullptr},
      {"DF 03 454250", "9:0:80000005", "DF 03 454250", nullptr},
      {"01 03 AAAA BB", "8:1:0", "01 02 AAAA", nullptr},
      {"01 01 AA", "8:1:80000006", "", "AnnouncementSwitching::Read failed: 0x80000006"},
      {"02 03 21 08 00", "8:2:80000006", "", "AuInformation::Read failed: 0x80000006"},
      {"DF 06 45425030 08 00", "9:45425030:80000006", "", "EBP_info::Read failed: 0x80000006"},
      {"DF 06 45425030 10 81", "9:45425030:80000006", "", "EBP_info::Read failed: 0x80000006"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.item);
    const test::LogCapture log;
    test::ReportLog reports;
    // The trailing item 30 00 shows that reading goes on at the right place after each case,
    // whatever became of the item before it.
    const test::Bytes wire = WithPrivateData((std::string(c.item) + "30 00").c_str());
    BitstreamContext context = reports.Attach(ReadContext(wire));
    AdaptationField field;
    ASSERT_EQ(field.Read(context), kOk);
    EXPECT_EQ(reports.reports, (std::vector<std::string>{c.report, "8:30:80000005"}));
    EXPECT_TRUE(c.message ? log.Contains(c.message) : log.messages().empty());
    // Measuring keeps a larger old length and fills up with stuffing, so it is reset here.
    // Otherwise an item that was shortened or dropped would leave FF bytes that the expected wire
    // lacks.
    field.adaptation_field_length = 0;
    EXPECT_EQ(ToHex(Written(field)), ToHex(WithPrivateData((std::string(c.kept) + "30 00").c_str())));
  }

  const test::LogCapture log;
  // A lone byte cannot hold both tag and length. The field itself is still read, only without
  // items.
  EXPECT_TRUE(test::ReadAs<AdaptationField>(WithPrivateData("DF")).private_data.empty());
  EXPECT_TRUE(log.Contains("Buffer too small: 1 < 2"));
  ExpectRefused<AuInformation>("02 03 21 00", "data_field_length(3) <= bitstream_remaining_bytes(bs)(2)");
}

TEST(PrivateData, ItemsBuiltFromValuesAreConsistent) {
  AuInformation au;
  au.AU_reserved_byte = {0x77};
  // The zero flags byte before 77 has to be written although nothing sets it, or a reader would
  // take 77 for the flags.
  EXPECT_EQ(Written(au), Hex("02 04 0000 00 77"));

  EBP_info ebp;
  ebp.EBP_grouping_flag = 1;
  EXPECT_EQ(test::MeasureResult(ebp), kBadData);
  // The first number of each group is its continuation bit, and it is given the wrong way round on
  // purpose: writing derives it from the position, so the bytes are 85 and 06.
  ebp.groups = {{0, 5}, {1, 6}};
  EXPECT_EQ(Written(ebp), Hex("DF 07 45425030 10 85 06"));
}

}  // namespace
}  // namespace bitstream
