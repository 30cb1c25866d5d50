/*
 * Checks that an application information section and its descriptors survive the way from bytes to
 * fields and back, and that lengths which disagree are refused. AitBytes puts a pair of loops into
 * one fixed section header, so the section tests spell out only the loops, while the descriptor
 * tests give a whole descriptor with its tag and length. Bytes that are not written back as they
 * were read are given in `.rewritten`. Other tests build sections from values or JSON and compare
 * what is written or logged.
 */
#include "bitstream/mpeg2s/ait/application_descriptors.h"
#include "bitstream/mpeg2s/ait/application_information_section.h"
#include "bitstream/mpeg2s/ait/java_html_descriptors.h"
#include "bitstream/mpeg2s/ait/relation_descriptors.h"
#include "bitstream/mpeg2s/ait/transport_descriptors.h"
#include "bitstream/support/wire_check.h"
#include "support/log_capture.h"
#include "support/transport.h"

namespace bitstream {
namespace {

using test::ExpectRefused;
using test::ExpectWire;
using Ait = ApplicationInformationSection;

// `loops` holds the common and the application loop, each behind a 16-bit field with the length in
// its low 12 bits, so F000 is an empty loop. The extension packs two fields: the top bit of 0x8010
// is test_application_flag, and the remaining 0x0010 is application_type 16.
test::Bytes AitBytes(const char* loops) {
  return test::LongSection({.table_id = 0x74, .extension = 0x8010, .version = 3, .private_indicator = true},
                           test::Hex(loops));
}

TEST(ApplicationSection, Loops) {
  // section_length counts what follows it: 5 header bytes, 4 for the two empty loops and 4 of CRC
  // make 13.
  ExpectWire<Ait>(AitBytes("F000 F000"),
                  "section_length=13 test_application_flag=1 application_type=16 version_number=3");
  // The application loop has 0x015 = 21 bytes: 9 fixed ones and a 3-byte descriptor for the first
  // application, then 9 for the second, whose own loop is empty.
  ExpectWire<Ait>(AitBytes("F006 5F0400000028 F015 00000001 0002 01 F003 160107  00000003 0004 02 F000"),
                  "descriptors.0.descriptor_name='private_data_specifier_descriptor' "
                  "applications.0.descriptors.0.usage_type=7 applications.1.application_identifier.application_id=4");
  // Only F000 is left behind the length of 3, since the CRC does not count as remaining data.
  ExpectRefused<Ait>(AitBytes("F003 F000"), "bitstream_remaining_bytes(bs)(2) >= common_descriptors_length(3)");
  // The outer length of 9 is used up by the fixed bytes of the application, so its inner length of
  // 1 finds nothing left.
  ExpectRefused<Ait>(AitBytes("F000 F009 00000001 0002 01 F001"),
                     "bitstream_remaining_bytes(bs)(0) >= a.application_descriptor_loop_length(1)");
}

TEST(ApplicationSection, LogsItsFailedChecksAndThoseOfItsDescriptorsUnderTheirSources) {
  Ait common;
  Ait application;
  TransportProtocolDescriptor transport;
  // Must exist before the reads below, whose messages it collects.
  const test::LogCapture log;
  EXPECT_EQ(test::ReadInto(common, AitBytes("F003 F000")), kBadData);
  EXPECT_EQ(test::ReadInto(application, AitBytes("F000 F009 00000001 0002 01 F001")), kBadData);
  EXPECT_EQ(test::ReadInto(transport, test::Hex("02 02 0001")), kBadData);
  EXPECT_EQ(log.SourceOf("common_descriptors_length"), "src\\mpeg2s\\mpeg2s_sections");
  EXPECT_EQ(log.FunctionOf("common_descriptors_length"), "Read");
  EXPECT_EQ(log.SourceOf("a.application_descriptor_loop_length"), "src\\mpeg2s\\mpeg2s_sections");
  // This check sits in a lambda that handles one application, hence the call operator as its
  // function.
  EXPECT_EQ(log.FunctionOf("a.application_descriptor_loop_length"), "operator ()");
  EXPECT_EQ(log.SourceOf("head_length"), "src\\mpeg2s\\mpeg2s_descriptors");
}

TEST(ApplicationSection, ReportsAndKeepsTheBytesOfDescriptorsThatItCannotRead) {
  // The common loop has 3 + 6 + 3 = 12 bytes. Tag 06 has no class here, and tag 01 announces a
  // name of 3 bytes after its language although its length of 4 ends there.
  const test::Bytes wire = AitBytes("F00C 060100 0104656E6703 160107 F000");
  test::ReportLog log;
  BitstreamContext context = log.Attach(ReadContext(wire));
  Ait section;
  ASSERT_EQ(section.Read(context), kOk);
  // The middle part of a report is the tag in hexadecimal, in wire order. The last part is the
  // result, 0 for the one descriptor that could be read.
  EXPECT_EQ(log.reports, (std::vector<std::string>{"6:6:80000005", "6:1:2", "6:16:0"}));
  test::ExpectFields(
      section,
      "descriptors.#=3 descriptors.0.descriptor_data=[0] descriptors.1.descriptor_data=[0x65,0x6E,0x67,3] "
      "descriptors.2.usage_type=7");
  // Descriptors kept as raw bytes go out unchanged, so a failed one does not damage its section.
  EXPECT_EQ(test::Written(section), wire);

  // Reading JSON replaces the three descriptors from above. The entry with tag 6 is left out, and
  // tag 22, which is 0x16, moves up to index 0.
  ASSERT_EQ(
      from_string(section, R"({"descriptors": [{"descriptor_tag": 6}, {"descriptor_tag": 22, "usage_type": 9}]})"),
      kOk);
  test::ExpectFields(section, "descriptors.#=1 descriptors.0.usage_type=9");
}

TEST(ApplicationSection, IsBuiltFromValuesUnlessALengthOverflows) {
  const auto path = std::make_shared<SimpleApplicationLocationDescriptor>(0, test::Ascii("/"));
  Ait section(3, 1, 0, 0, 1, 0x10, {}, {{{1, 2}, 1, 0, {path}}});
  // The lengths were passed as 0 and are computed on writing: 3 for the descriptor loop and 9 + 3
  // = 0x00C for the application loop.
  EXPECT_EQ(test::Written(section), AitBytes("F000 F00C 00000001 0002 01 F003 15012F"));
  const std::string text = to_string(&section, VisitMode::kText);
  EXPECT_LT(text.find("application_identifier"), text.find("a.descriptors"));
  // Needed beside the comparison above, which also holds when "a.descriptors" is missing, because
  // npos is larger than any position found.
  EXPECT_NE(text.find("a.descriptors"), std::string::npos);

  // The section shares this descriptor, so the change reaches it. A path of 256 bytes is one more
  // than an 8-bit descriptor_length can express.
  path->initial_path.resize(256);
  EXPECT_EQ(test::MeasureResult(section), kBadData);
}

TEST(ApplicationDescriptors, Properties) {
  // DF is 1 10 11111 in binary: service_bound_flag 1, visibility 2, then reserved ones. The labels
  // take what the length of 10 leaves after 1 + 5 + 1 + 1 bytes.
  ExpectWire<ApplicationDescriptor>("00 0A 05 0001 020304 DF 09 0102",
                                    "application_profiles.0.version_micro=4 service_bound_flag=1 visibility=2 "
                                    "application_priority=9 transport_protocol_label=[1,2]");
  ExpectWire<ApplicationNameDescriptor>("01 0A 656E67 02 4869 646575 00",
                                        "application_names.#=2 application_names.0.application_name.text='Hi'");
  ExpectWire<ApplicationIconsDescriptor>("0B 06 01 2F 0080 1234",
                                         "icon_locator=[0x2F] icon_flags=0x80 reserved_bytes=[0x12,0x34]",
                                         {.rewritten = "0B 06 01 2F 0080 FFFF"});
  // The top bit of C0000002 is reserved, which leaves the 31-bit version 0x40000002.
  ExpectWire<ApplicationStorageDescriptor>("10 07 01 BF C0000002 03",
                                           "launchable_completely_from_cache=0 is_launchable_from_older_version=1 "
                                           "version=0x40000002 priority=3");
  ExpectWire<ApplicationUsageDescriptor>("16 01 81", "usage_type=0x81");
  ExpectWire<GraphicsConstraintsDescriptor>("14 02 FD 04",
                                            "handles_configuration_changed=0 graphics_configuration=[4]");
}

TEST(ApplicationDescriptors, Transport) {
  ExpectWire<TransportProtocolDescriptor>("02 05 0001 07 7F0A", "protocol_id=1 selector_byte=[0x7F,10]");
  ExpectWire<SimpleApplicationLocationDescriptor>("15 02 2F61", "initial_path=[0x2F,0x61]");
  ExpectWire<IpSignallingDescriptor>("11 03 123456", "platform_id=0x123456");
  // The second label is empty, so its priority 08 directly follows the length 00.
  ExpectWire<PreFetchDescriptor>("0C 06 01 01 61 09 00 08", "labels.0.label=[0x61] labels.1.prefetch_priority=8");
  ExpectWire<DiiLocationDescriptor>("0D 09 01 8002 0003 C004 0005",
                                    "dii_loop.1.dii_identification=0x4004 dii_loop.1.association_tag=5");
}

TEST(ApplicationDescriptors, JavaAndHtml) {
  ExpectWire<DvbJApplicationDescriptor>("03 04 02 6162 00", "parameters.#=2 parameters.0.parameter_byte=[0x61,0x62]");
  // initial_class has no length of its own and takes the rest of the descriptor.
  ExpectWire<DvbJApplicationLocationDescriptor>(
      "04 06 01 2F 01 61 4D4E", "base_directory=[0x2F] classpath_extension=[0x61] initial_class=[0x4D,0x4E]");
  ExpectWire<DvbHtmlApplicationDescriptor>("08 06 04 0001 0100 61", "application_ids=[1,256] parameter=[0x61]");
  // An odd length of 5 holds two whole identifiers; the fifth byte counts as the start of the
  // parameter, and the length is written as 4.
  ExpectWire<DvbHtmlApplicationDescriptor>("08 07 05 0001 0100 6162", "application_ids=[1,256] parameter=[0x61,0x62]",
                                           {.rewritten = "08 07 04 0001 0100 6162"});
  ExpectWire<DvbHtmlApplicationLocationDescriptor>("09 03 01 2F 61", "physical_root=[0x2F] initial_path=[0x61]");
  ExpectWire<DvbHtmlApplicationBoundaryDescriptor>("0A 03 01 61 2A", "label=[0x61] regular_expression=[0x2A]");
}

TEST(ApplicationDescriptors, Relations) {
  ExpectWire<ExternalApplicationAuthorizationDescriptor>(
      "05 07 00000001 0002 03",
      "applications.0.application_identifier.organization_id=1 applications.0.application_priority=3");
  // The 55 behind two 6-byte identifiers is too short for a third one. It is dropped, and the
  // length shrinks from 0D to 0C.
  ExpectWire<DelegatedApplicationDescriptor>(
      "0E 0D 00000001 0002 00000003 0004 55",
      "application_identifiers.0.application_id=2 application_identifiers.1.application_id=4",
      {.rewritten = "0E 0C 00000001 0002 00000003 0004"});
  ExpectWire<PlugInDescriptor>("0F 07 0010 0001 020304", "application_type=16 application_profiles.0.version_major=2");
  ExpectWire<ProviderExportDescriptor>("12 05 01 61 02 6263", "providers.0.provider_class_name=[0x62,0x63]");
  ExpectWire<ProviderUsageDescriptor>("13 04 01 61 01 62", "providers.1.provider_name=[0x62]");
  ExpectWire<ApplicationIdentifier>("00000001 0002", "application_identifier.application_id=2");
  ExpectWire<ApplicationProfile>("0001 020304", "version_minor=3");
}

TEST(ApplicationDescriptors, DoNotTakeTheBytesOfTheirNeighbour) {
  // The bytes of a longer descriptor are all there, but the last lies behind descriptor_length.
  // Only a reader that respects that length refuses it.
  ExpectRefused<ApplicationDescriptor>("00 02 00 FF 00", "descriptor_length(2) >= head_length(3)");
  ExpectRefused<TransportProtocolDescriptor>("02 02 0001 00", "descriptor_length(2) >= head_length(3)");
  ExpectRefused<ApplicationIconsDescriptor>("0B 03 01 2F 00 80", "descriptor_length(3) >= head_length(4)");
  ExpectRefused<DvbHtmlApplicationLocationDescriptor>("09 02 02 2F 61", "", kNotEnoughData);
  ExpectRefused<GraphicsConstraintsDescriptor>("14 00 FD", "", kNotEnoughData);
  // Here the data itself ends, 2 bytes before the announced length of 6.
  ExpectRefused<DelegatedApplicationDescriptor>("0E 06 00000001", "", kNotEnoughData);
}

}  // namespace
}  // namespace bitstream
