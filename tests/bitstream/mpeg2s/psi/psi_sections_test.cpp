/*
 * Exercises the program association, conditional access, description and private sections. Most
 * tests start from bytes, read them and compare fields, log messages or the rewritten section;
 * others build a section, then measure, write or print it. Descriptors that cannot be interpreted
 * are kept as raw data when read from the wire but left out when read from JSON. Two tests bring
 * in ffmpeg and tshark, so that the layouts are also checked against other implementations.
 */
#include "bitstream/mpeg2s/psi/psi_sections.h"

#include "bitstream/mpeg2s/descriptors/basic_descriptors.h"
#include "bitstream/support/wire_check.h"
#include "support/tools.h"
#include "support/transport.h"

namespace bitstream {
namespace {

using test::ExpectRefused;
using test::ExpectWire;
using test::Hex;
using test::LongSection;

// Only the CRC is added, so the header in the digits may be malformed on purpose. Its
// section_length must already count the four CRC bytes: 3009 announces 5 header bytes + 4 = 9.
test::Bytes Sealed(const char* digits) { return test::WithCrc(Hex(digits)); }

test::Bytes DescriptorTable(uint8_t table_id, const char* loop) {
  // The two extension bytes are reserved in these tables, hence all ones.
  return LongSection({.table_id = table_id, .extension = 0xFFFF}, Hex(loop));
}

TEST(PsiSections, Layouts) {
  // Program number 0 makes the entry's PID a network_PID; 7 makes it a program_map_PID. The
  // section's own PID is not on the wire and keeps the value 0x1FFF.
  ExpectWire<ProgramAssociationSection>(
      LongSection({.extension = 0x1234, .version = 9, .number = 1, .last_number = 2}, Hex("0000 E010 0007 FFFE")),
      "section_name='PAT' PID=0x1FFF repetition_rate=450 transport_stream_id=0x1234 version_number=9 "
      "current_next_indicator=1 section_number=1 last_section_number=2 programs.0.network_PID=0x10 "
      "programs.0.psi_origin_info=- programs.1.program_number=7 programs.1.program_map_PID=0x1FFE");
  ExpectWire<ProgramAssociationSection>(test::Pat({}), "section_length=9 programs=[]");
  ExpectWire<CA_section>(DescriptorTable(1, "09 04 0B00 E100 80 01 AA"),
                         "descriptors.0.CA_PID=0x100 descriptors.1.descriptor_data=[0xAA]");
  ExpectWire<TsDescriptionSection>(DescriptorTable(3, ""), "section_name='TSDT' repetition_rate=9000 descriptors=[]");
  // The short form: syntax indicator 0, data right behind the length, no long header and no CRC.
  ExpectWire<PrivateSection>("72 70 03 010203", "private_indicator=1 private_data_byte=[1,2,3] CRC_32=-");
  ExpectWire<PrivateSection>(LongSection({.table_id = 0x90, .extension = 5, .number = 3}, Hex("AABB")),
                             "section_name='Unknown section' table_id_extension=5 private_data_byte=[0xAA,0xBB]");
}

TEST(PsiSections, DescriptorsWithoutAClassOrRefusedAreKeptAndTheSectionSurvives) {
  // Only the last, which passes the end of its loop, is lost.
  ExpectWire<CA_section>(DescriptorTable(1, "16 01 00  09 01 0B  06 01 02  09 20 0B00"),
                         "descriptors.#=3 descriptors.0.descriptor_data=[0] descriptors.1.descriptor_data=[0x0B] "
                         "descriptors.2.alignment_type=2",
                         {.rewritten = DescriptorTable(1, "16 01 00  09 01 0B  06 01 02")});
}

TEST(PsiSections, Checks) {
  using Pat = ProgramAssociationSection;
  ExpectRefused<Pat>(DescriptorTable(1, ""), "table_id(1) == TABLE_ID_program_association_section(0)");
  ExpectRefused<Pat>(Sealed("00 3009 0001 C1 00 00"), "section_syntax_indicator(0) == 1(1)");
  ExpectRefused<Pat>(LongSection({.private_indicator = true}, {}), "reserved(1) == 0(0)");
  // An empty table passes with length 9, as in Layouts. Three bytes of an entry make 5 + 3 + 4 =
  // 12, which falls short of the 13 that one whole entry needs.
  ExpectRefused<Pat>(LongSection({}, Hex("0001E1")),
                     "section_length(12) not in range [section_min(13), section_max(1021)]");
  ExpectRefused<Pat>(LongSection({.number = 2, .last_number = 1}, {}), "section_number(2) <= last_section_number(1)");
  // The two PIDs lie just outside the range, 15 below 0x10 and 0x1FFF above 0x1FFE.
  ExpectRefused<Pat>(test::Pat({{0, 15}}), "network_PID(15) not in range [0x0010(16), 0x1FFE(8190)]");
  ExpectRefused<Pat>(test::Pat({{1, 0x1FFF}}), "p.program_map_PID(8191) not in range [0x0010(16), 0x1FFE(8190)]");
  ExpectRefused<Pat>("00 B00D 0001 C1 00 00 0001 F000 00000001", "CRC_32(1) == crc32_actual(716244146)");
  ExpectRefused<CA_section>(DescriptorTable(3, ""), "table_id(3) == TABLE_ID_conditional_access_section(1)");
  ExpectRefused<CA_section>(Sealed("01 B008 FFFF C1 00"),
                            "section_length(8) not in range [((18+5+1+8+8+32) / 8)(9), 1021(1021)]");
  ExpectRefused<PrivateSection>("FF 7001 00", "table_id(255) != TABLE_ID_Forbidden(255)");
  // The long form is checked in two steps: 4 cannot hold the 5 header bytes, and 8 holds them but
  // not the CRC as well.
  ExpectRefused<PrivateSection>("90 F004 00000000", "section_length(4) >= long_header_size(5)");
  ExpectRefused<PrivateSection>(Sealed("90 F008 0000 C1 00"), "section_length(8) >= ((16+2+5+1+8+8+32) / 8)(9)");
  ExpectRefused<PrivateSection>("90 7000", "", kNotEnoughData);
}

TEST(PsiSections, OversizedContentFailsMeasureAndWrite) {
  PrivateSection section;
  section.private_data_byte.resize(kMaxSectionLength);
  // The largest section, 3 bytes up to and including the length plus kMaxSectionLength bytes of
  // data.
  EXPECT_EQ(test::Written(section).size(), 4096U);
  section.private_data_byte.push_back(0);
  EXPECT_EQ(test::MeasureResult(section), kBadData);
  // Larger than the section needs, so that the refusal comes from the length limit and not from a
  // lack of space.
  test::Bytes buffer(5000);
  BitstreamContext context = WriteContext(buffer);
  EXPECT_EQ(section.Write(context), kBadData);

  // 256 data bytes would fit into the section, but a descriptor's length field has 8 bits and ends
  // at 255.
  CA_section cat(0, 1, 0, 0, {std::make_shared<UserPrivateDescriptor>(0x80, 0, test::Bytes(256))});
  EXPECT_EQ(test::MeasureResult(cat), kBadData);
  cat.descriptors = {nullptr};
  EXPECT_EQ(test::MeasureResult(cat), kBadData);
}

TEST(PsiSections, PrintingAnUnmeasuredPrivateSectionKeepsItsBytes) {
  for (const uint8_t syntax_indicator : {0, 1}) {
    // One object goes through the three modes, so a change made by one print would also be seen
    // after the next. The stale length must neither cut the data nor be corrected.
    PrivateSection section;
    section.section_syntax_indicator = syntax_indicator;
    section.section_length = 2;  // stale: below the long header, and shorter than the data
    section.private_data_byte = {1, 2, 3, 4};
    for (const VisitMode mode : {VisitMode::kText, VisitMode::kHex, VisitMode::kJsonWrite}) {
      const std::string text = to_string(&section, mode);
      EXPECT_EQ(section.private_data_byte, (test::Bytes{1, 2, 3, 4})) << text;
      EXPECT_EQ(section.section_length, 2) << text;
    }
  }
}

TEST(PsiSections, JsonElementsWithoutAClassAreLeftOut) {
  CA_section cat;
  // An empty object, a number and tag 22, which has no class, are skipped without failing the
  // read. Only tag 6 is left.
  ASSERT_EQ(from_string(cat, R"({"descriptors":[{},7,{"descriptor_tag":22},{"descriptor_tag":6,"alignment_type":2}]})"),
            kOk);
  // The expected descriptor is a new object, so this compares content and not pointers.
  EXPECT_EQ(cat.descriptors, DescriptorList{std::make_shared<DataStreamAlignmentDescriptor>(1, 2)});
}

TEST(PsiSections, OriginTravelsInJsonOnlyAndIsNotCompared) {
  const auto plain = test::ReadAs<ProgramAssociationSection>(test::Pat({{1, 0x100}}));
  auto pat = plain;
  // PID, source_url and original_PID are no part of the PAT's bytes: the comparison and the
  // written section ignore them, while the JSON carries them over to the copy.
  pat.PID = 0;
  pat.programs[0].source_url = "udp://a";
  pat.programs[0].original_PID = 0x42;
  EXPECT_TRUE(SectionEqual(pat, plain));
  EXPECT_EQ(test::Written(pat), test::Pat({{1, 0x100}}));

  ProgramAssociationSection copy;
  ASSERT_EQ(from_string(copy, to_string(&pat, VisitMode::kJsonWrite).c_str()), kOk);
  test::ExpectFields(copy, "PID=0 programs.0.psi_origin_info.source_url='udp://a'");
  EXPECT_NE(to_string(&copy, VisitMode::kText).find("\n    programs: 1 entries\n        original_PID = 0x42 (66)\n"),
            std::string::npos);
}

TEST(PsiSections, FfmpegsPatIsRewrittenIdentically) {
  const test::Bytes stream = test::ReadFile(test::Ffmpeg(
      "pat.ts", "-f lavfi -i sine=d=0.1 -mpegts_transport_stream_id 77 -mpegts_service_id 5 -mpegts_pmt_start_pid 99"));
  ExpectWire<ProgramAssociationSection>(
      test::CarriedSections(stream, 0).at(0),
      "transport_stream_id=77 programs.0.program_number=5 programs.0.program_map_PID=99");
}

TEST(PsiSections, TsharkReadsOurCat) {
  CA_section cat(3, 1, 0, 0, {std::make_shared<CaDescriptor>(0, 0x0B00, 0x123, test::Bytes{1})});
  test::Multiplex multiplex;
  // The CAT travels on PID 1, and the same section is sent twelve times.
  for (int i = 0; i < 12; ++i) multiplex.AddSection(1, test::Written(cat));
  const auto records = test::Tshark(test::Store("cat.ts", multiplex.bytes()), "mpeg_ca",
                                    {"mpeg_ca.version", "mpeg_descr.ca.pid", "mpeg_sect.crc.status"});
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].Number("mpeg_ca.version"), 3);
  EXPECT_EQ(records[0].Number("mpeg_descr.ca.pid"), 0x123);
  // Tshark reports 1 for a CRC that it has found correct.
  EXPECT_EQ(records[0].Number("mpeg_sect.crc.status"), 1);
}

}  // namespace
}  // namespace bitstream
