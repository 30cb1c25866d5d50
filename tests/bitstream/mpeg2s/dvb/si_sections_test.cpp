/*
 * Checks whole DVB tables, from header to CRC, in the same manner as single descriptors: bytes go
 * in, and the fields, the bytes written back or the message of the failed check are compared. Long
 * builds a section with a fixed extended header around a body, Sealed adds the CRC to a section
 * spelled out in full, and Filler supplies descriptors of a given total size for the limits. The
 * tests cover loops whose stated lengths disagree with their contents, surplus bytes, size limits,
 * JSON and text output, and names that text alone cannot restore.
 */
#include "bitstream/mpeg2s/dvb/network_sections.h"
#include "bitstream/mpeg2s/dvb/partial_stream_sections.h"
#include "bitstream/mpeg2s/dvb/service_sections.h"
#include "bitstream/mpeg2s/dvb/time_sections.h"
#include "bitstream/support/wire_check.h"
#include "support/log_capture.h"
#include "support/transport.h"

namespace bitstream {
namespace {

using test::ExpectRefused;
using test::ExpectWire;
using test::Hex;

using Nit = NetworkInformationSection;
using Bat = BouquetAssociationSection;
using Sdt = ServiceDescriptionSection;
using Eit = EventInformationSection;
using Sit = SelectionInformationSection;

// The header values reappear in the expected fields: the version is 9, and the extension 0x1234 is
// read as the network, bouquet, transport stream or service id, depending on the table.
test::Bytes Long(uint8_t table_id, const test::Wire& body, uint16_t extension = 0x1234) {
  return test::LongSection({.table_id = table_id,
                            .extension = extension,
                            .version = 9,
                            .number = 1,
                            .last_number = 2,
                            .private_indicator = true},
                           body);
}

// The length in the digits must already count the four CRC bytes added here: F00C is 8 bytes
// written out plus 4.
test::Bytes Sealed(const char* digits) { return test::WithCrc(Hex(digits)); }

/// Private descriptors of `size` bytes in all; the last has at least two.
test::Bytes Filler(size_t size) {
  test::Bytes loop;
  while (loop.size() < size) {
    // Two bytes go to each tag and length, so a full descriptor takes 257: a size of 1008 becomes
    // three of those and one of 237. The subtraction is unsigned, so a size that leaves a single
    // byte over must not be asked for.
    test::Append(loop, test::Descriptor(0x80, test::Bytes(std::min<size_t>(size - loop.size() - 2, 255))));
  }
  return loop;
}

// The high F of each length is four reserved ones. The first loop is a network name of 3 bytes;
// the second holds streams of 11 and 6 bytes, which gives 0x011 = 17.
constexpr const char* kTwoStreams = "F003 400141  F011 0001 0002 F005 4103000701  0003 0004 F000";

TEST(SiSections, NetworksAndBouquets) {
  ExpectWire<Nit>(Long(0x41, kTwoStreams),
                  "section_name='NIT other' repetition_rate=9000 network_id=0x1234 version_number=9 "
                  "network_descriptors.0.network_name.text='A' transport_stream_loop_length=17 "
                  "elements.0.transport_descriptors.0.entries.0.service_id=7 elements.1.transport_stream_id=3 "
                  "elements.1.original_network_id=4");
  // The NIT and the BAT share this body layout, so the same bytes serve both, under different
  // field names.
  ExpectWire<Bat>(Long(0x4A, kTwoStreams),
                  "bouquet_id=0x1234 bouquet_descriptors_length=3 descriptors.#=1 "
                  "transports.0.transport_descriptors_length=5 transports.0.descriptors.#=1 transports.#=2");
}

TEST(SiSections, OnlyTheBatBelievesItsTransportLoopLength) {
  // Two streams of six bytes each, but the loop length admits only the first.
  const char* understated = "F000 F006 0001 0002 F000 0003 0004 F000";
  ExpectWire<Nit>(Long(0x40, understated), "transport_stream_loop_length=6 elements.#=2",
                  {.rewritten = Long(0x40, "F000 F00C 0001 0002 F000 0003 0004 F000")});
  // The BAT stops after the stated 6 bytes and loses the second stream on rewriting, while the NIT
  // above reads to the end of the section and corrects the length to 12.
  ExpectWire<Bat>(Long(0x4A, understated), "transports.#=1", {.rewritten = Long(0x4A, "F000 F006 0001 0002 F000")});
}

TEST(SiSections, ServicesAndEvents) {
  // FE sets the schedule flag and FD the present/following flag. 9003 splits into running status 4
  // (3 bits), free_CA_mode 1 (1 bit) and a descriptor length of 3 (12 bits).
  ExpectWire<Sdt>(Long(0x46, "0002 FF  0007 FE 9003 800155  0008 FD 2000"),
                  "section_name='SDT other' repetition_rate=1800 transport_stream_id=0x1234 original_network_id=2 "
                  "services.0.EIT_schedule_flag=1 services.0.running_status=4 services.0.free_CA_mode=1 "
                  "services.0.descriptors.#=1 services.1.service_id=8 services.1.EIT_present_following_flag=1");
  // Start time and duration are kept as coded, so the second event's start of all ones and the
  // binary coded decimal 014530 pass through unchanged.
  ExpectWire<Eit>(Long(0x6F, "0001 0002 02 6F  0007 C079124500 014530 9004 54021000  0008 FFFFFFFFFF 000100 2000"),
                  "section_name='EIT schedule other' service_id=0x1234 transport_stream_id=1 original_network_id=2 "
                  "segment_last_section_number=2 last_table_id=0x6F events.0.start_time=0xC079124500 "
                  "events.0.duration=0x14530 events.0.running_status=4 events.0.free_CA_mode=1 "
                  "events.0.descriptors.#=1 events.1.event_id=8");
  // This table has neither an extended header nor a CRC: its length of 0x12 is just two entries of
  // nine bytes.
  ExpectWire<RunningStatusSection>("71 7012 0001 0002 0003 0004 FC 0005 0006 0007 0008 F9",
                                   "running_status_loop.0.running_status=4 running_status_loop.1.transport_stream_id=5 "
                                   "running_status_loop.1.original_network_id=6 running_status_loop.1.service_id=7 "
                                   "running_status_loop.1.event_id=8");
}

// Each loop entry reads and shows alone as its section's loop does, its descriptors scoped by the section.
TEST(SiSections, EntriesReadAndShowAlone) {
  using test::ExpectShownAlone;
  using test::ReadElement;
  const auto sdt = test::ReadAs<Sdt>(Long(0x46, "0002 FF  0007 FE 9003 800155  0008 FD 2000"));
  // The reader is called on the section that was read above, and these digits repeat that
  // section's first service.
  auto service = ReadElement<Sdt::Service>(
      "0007 FE 9003 800155", [&](BitstreamContext& context, Sdt::Service& s) { return sdt.ReadService(context, s); });
  EXPECT_EQ(service, sdt.services[0]);
  ExpectShownAlone(sdt, "/services/0", "service",
                   [&](BitstreamContext& context) { return sdt.VisitService(context, service); });

  const auto eit = test::ReadAs<Eit>(Long(0x4E, "0001 0002 02 4E  0007 C079124500 014530 9004 54021000"));
  auto event =
      ReadElement<Eit::Event>("0007 C079124500 014530 9004 54021000",
                              [&](BitstreamContext& context, Eit::Event& e) { return eit.ReadEvent(context, e); });
  EXPECT_EQ(event, eit.events[0]);
  ExpectShownAlone(eit, "/events/0", "event",
                   [&](BitstreamContext& context) { return eit.VisitEvent(context, event); });

  // The same 9003 as in the SDT means something else here: one reserved bit, running status 1 and
  // a length of 3, with no free_CA_mode.
  const auto sit = test::ReadAs<Sit>(Long(0x7F, "F000  0007 9003 800155", 0xFFFF));
  auto sit_service = ReadElement<Sit::Service>(
      "0007 9003 800155", [&](BitstreamContext& context, Sit::Service& s) { return sit.ReadService(context, s); });
  EXPECT_EQ(sit_service, sit.services[0]);
  ExpectShownAlone(sit, "/services/0", "service",
                   [&](BitstreamContext& context) { return sit.VisitService(context, sit_service); });

  const auto bat = test::ReadAs<Bat>(Long(0x4A, kTwoStreams));
  EXPECT_EQ(ReadElement<Bat::Transport>(
                "0001 0002 F005 4103000701",
                [&](BitstreamContext& context, Bat::Transport& t) { return bat.ReadTransport(context, t); }),
            bat.transports[0]);

  // A descriptor loop longer than the bytes left fails as in the section, logged by the loop-entry reader.
  const test::Wire short_loop("0007 FE 9003 80");
  // The context is set up by hand because the read is meant to fail: the entry states 3 descriptor
  // bytes and has 1 left.
  BitstreamContext context{.begin = short_loop.data(),
                           .cursor = short_loop.data(),
                           .end = short_loop.data() + short_loop.size(),
                           .size = short_loop.size()};
  Sdt::Service refused;
  // Capturing starts after the reads above, so the messages compared below come from this one
  // call.
  const test::LogCapture log;
  EXPECT_EQ(sdt.ReadService(context, refused), kBadData);
  const char* check = "bitstream_remaining_bytes(bs)(1) >= s.descriptors_length(3)";
  EXPECT_EQ(log.messages(), std::vector<std::string>{check});
  EXPECT_EQ(log.SourceOf(check), "mpeg2s_sections");
  // The check runs inside a lambda, so the function named in the log is its call operator.
  EXPECT_EQ(log.FunctionOf(check), "operator ()");
}

TEST(SiSections, TimesAndPartialStreams) {
  // Five bytes of time and no CRC, hence the absent CRC_32.
  ExpectWire<TimeDateSection>("70 7005 C079124500", "repetition_rate=27000 UTC_time=0xC079124500 CRC_32=-");
  // The TOT has a short header like the TDT but does end in a CRC: 5 + 2 + 15 + 4 = 26 (0x1A).
  ExpectWire<TimeOffsetSection>(Sealed("73 701A C079124500 F00F 580D 455350 02 0100 C079124500 0200"),
                                "UTC_time=0xC079124500 descriptors_length=15 descriptors.0.time_offset.#=1");
  ExpectWire<DiscontinuityInformationSection>("7E 7001 7F", "transition_flag=0");
  ExpectWire<Sit>(Long(0x7F, "F002 8000  0007 9003 800155  0008 C000", 0xFFFF),
                  "transmission_info_descriptors_length=2 descriptors.#=1 services.0.running_status=1 "
                  "services.0.service_descriptors_length=3 services.1.service_id=8");
}

TEST(SiSections, SurplusBytesOfShortSectionsAreSkipped) {
  ExpectWire<TimeDateSection>("70 7007 C079124500 7070", "", {.rewritten = "70 7005 C079124500"});
  // The written byte is FF, not 80: the reserved bits are not kept from the input but set to ones.
  ExpectWire<DiscontinuityInformationSection>("7E 7002 80 70", "transition_flag=1", {.rewritten = "7E 7001 FF"});
  // The length of 11 covers one entry of 9 bytes; the 2 left over are too few for another and are
  // dropped.
  ExpectWire<RunningStatusSection>("71 700B 0001 0002 0003 0004 FC 7070", "running_status_loop.#=1",
                                   {.rewritten = "71 7009 0001 0002 0003 0004 FC"});
}

TEST(SiSections, HeaderChecks) {
  ExpectRefused<Nit>(Long(0x42, ""),
                     "table_id(66) not in range [TABLE_ID_network_information_section_actual_network(64), "
                     "TABLE_ID_network_information_section_other_network(65)]");
  // The two SDT ids, 0x42 and 0x46, are not adjacent, so the check compares with each instead of
  // with a range as for the NIT and the EIT.
  ExpectRefused<Sdt>(Long(0x4A, ""),
                     "table_id == TABLE_ID_service_description_section_actual || "
                     "table_id == TABLE_ID_service_description_section_other(false) == true");
  ExpectRefused<Eit>(Long(0x70, ""),
                     "table_id(112) not in range [TABLE_ID_event_information_section_actual_pf(78), "
                     "TABLE_ID_event_information_section_other_sched + 0xf(111)]");
  ExpectRefused<TimeOffsetSection>("70 7005 C079124500", "table_id(112) == TABLE_ID_time_offset_section(115)");
  ExpectRefused<TimeDateSection>("70 F009 C079124500 00000000", "section_syntax_indicator(1) == 0(0)");
  ExpectRefused<Sit>(Sealed("7F 700B FFFF C1 00 00 F000"), "section_syntax_indicator(0) == 1(1)");
  ExpectRefused<Sdt>(Sealed("42 F00C 0001 C1 03 02 0002 FF"), "section_number(3) <= last_section_number(2)");
  // The fifth byte of the time is present in the input, but the stated length of 4 excludes it.
  ExpectRefused<TimeDateSection>("70 7004 C0791245 00", "section_length(4) >= ((40) / 8)(5)");
  TimeOffsetSection tot;
  // Length and descriptor loop are consistent (5 + 2 + 4 = 11), so the CRC is what fails.
  EXPECT_EQ(test::ReadInto(tot, Hex("73 700B C079124500 F000 00000000")), kBadData) << "a wrong CRC";
}

TEST(SiSections, LoopsMayNotReachIntoTheCrc) {
  // The message counts 2 remaining bytes, not 6: the four CRC bytes are outside what a loop may
  // use.
  ExpectRefused<Sdt>(Long(0x42, "0002 FF 0007 FE 9003 8001"),
                     "bitstream_remaining_bytes(bs)(2) >= s.descriptors_length(3)");
  ExpectRefused<Nit>(Long(0x40, "F000 F006 0001 0002 F001"),
                     "bitstream_remaining_bytes(bs)(0) >= e.transport_descriptors_length(1)");
  // Here the entry ends before its own length field, which gives kNotEnoughData instead of a
  // failed length check.
  ExpectRefused<Eit>(Long(0x4E, "0001 0002 00 4E 0007 C079124500 014530"), "", kNotEnoughData);
  ExpectRefused<Bat>(Long(0x4A, "F000 F006 0001 0002"), "", kNotEnoughData);
}

TEST(SiSections, SizeLimits) {
  const auto bat = [](size_t size) {
    // Around the descriptors are 5 header bytes after the length, two loop lengths of 2 bytes and
    // the CRC of 4. That adds 13, so 1008 bytes of descriptors give the largest section_length of
    // 1021 and 1009 give 1022.
    return Long(0x4A, test::BitPacker().Ones(4).Sized(12, Filler(size)).Bits(16, 0xF000).bytes());
  };
  EXPECT_EQ(test::ReadAs<Bat>(bat(1008)).section_length, 1021);
  ExpectRefused<Bat>(bat(1009), "section_length(1022) <= 1021(1021)");

  // An EIT may be larger: 8 header bytes, 6 for the table, 12 for the event, 0xFE2 = 4066 of
  // descriptors and 4 of CRC make 4096.
  const test::Bytes largest =
      Long(0x50, test::Join({Hex("0001 0002 00 50 0007 C079124500 014530 0FE2"), Filler(0xFE2)}));
  auto eit = test::ReadAs<Eit>(largest);
  EXPECT_EQ(largest.size(), 4096U);
  EXPECT_EQ(test::Written(eit), largest);
  // Even an empty event needs 12 bytes, which no longer fit.
  eit.events.emplace_back();
  EXPECT_EQ(test::MeasureResult(eit), kBadData);

  RunningStatusSection rst;
  // 456 entries of 9 bytes are 4104, the first count to exceed the 4095 that a 12-bit length can
  // state.
  rst.running_status_loop.resize(456);
  EXPECT_EQ(test::MeasureResult(rst), kBadData);

  // The descriptor's 256 bytes exceed its 8-bit length, and the failure inside the nested loop
  // must reach the section's result.
  Nit nit(1, 0, 1, 0, 0, {}, {{.descriptors = {std::make_shared<UserPrivateDescriptor>(0x80, 0, test::Bytes(256))}}});
  EXPECT_EQ(test::MeasureResult(nit), kBadData);
}

TEST(SiSections, JsonDescriptorsWithoutAClassAreLeftOut) {
  Sit sit;
  // Tag 127 with extension 99 has no class and is passed over without an error. Tag 116 has one
  // and an empty body, so it moves to index 0 and the loop is 2 bytes long.
  ASSERT_EQ(from_string(sit, R"({"services":[{"descriptors":[{"descriptor_tag":127,"extension_descriptor_tag":99},
                                                            {"descriptor_tag":116}]}]})"),
            kOk);
  test::ExpectFields(sit, "services.0.service_descriptors_length=2 services.0.descriptors.0.descriptor_tag=116");
}

TEST(SiSections, TheSegmentFieldsOfAnEitAreNotCompared) {
  // The sections differ only in the eighth and ninth arguments, 0 against 8 and 0x4E against 0x4F,
  // and count as equal. The next line shows that an added event does make a difference.
  EXPECT_EQ(Eit(1, 0, 1, 0, 0, 2, 3, 0, 0x4E, {}), Eit(1, 0, 1, 0, 0, 2, 3, 8, 0x4F, {}));
  EXPECT_NE(Eit(1, 0, 1, 0, 0, 2, 3, 0, 0x4E, {}), Eit(1, 0, 1, 0, 0, 2, 3, 0, 0x4E, {{}}));
}

TEST(SiSections, TextOfABat) {
  Bat bat(0, 1, 0, 0, 1, {}, {{1, 2, 0, {}}});
  // The lengths come from the contents, not from the zero passed for the transport: one transport
  // of 6 bytes, and 5 + 2 + 2 + 6 + 4 = 0x13.
  EXPECT_EQ(test::Written(bat), Sealed("4A F013 0001 C1 00 00 F000 F006 0001 0002 F000"));
  const std::string text = to_string(&bat, VisitMode::kText);
  // The text is cut at CRC_32 to keep the checksum out of the comparison; the four spaces at the
  // end of the literal are that line's indent.
  EXPECT_EQ(text.substr(0, text.find("CRC_32")), R"(BAT
    PID = 0x1FFF (8191)
    repetition_rate = 0x2328 (9000)
    table_id = 0x4A (74)
    section_syntax_indicator = 0x1 (1)
    section_length = 0x13 (19)
    bouquet_id = 0x1 (1)
    version_number = 0x0 (0)
    current_next_indicator = 0x1 (1)
    section_number = 0x0 (0)
    last_section_number = 0x0 (0)
    bouquet_descriptors_length = 0x0 (0)
    descriptors
    transport_stream_loop_length = 0x6 (6)
    transport
        transport_stream_id = 0x1 (1)
        original_network_id = 0x2 (2)
        transport_descriptors_length = 0x0 (0)
        t.descriptors
    )");
}

/// A service description section whose one service has a service_descriptor with `name` (EN 300 468, 6.2.33).
test::Bytes ServiceNamed(const test::Bytes& name) {
  // The type is 1 and the provider is empty, so the descriptor varies only in its name.
  const test::Bytes descriptor =
      test::Descriptor(0x48, test::BitPacker().Bits(8, 1).Sized(8, {}).Sized(8, name).bytes());
  // The calls follow the bit order of the section: network id, reserved byte, service id, six
  // reserved bits, the two EIT flags, running status 4, free_CA_mode and a 12-bit length with the
  // descriptor. The fields between the bytes must add up to whole bytes: 6 + 2 and 3 + 1 + 12.
  return Long(0x42, test::BitPacker()
                        .Bits(16, 0xFF01)
                        .Ones(8)
                        .Bits(16, 1)
                        .Ones(6)
                        .Bits(2, 0)
                        .Bits(3, 4)
                        .Bits(1, 0)
                        .Sized(12, descriptor)
                        .bytes());
}

TEST(SiSections, TextsThatJsonCannotCarryKeepTheirBytesBesideIt) {
  // The bytes appear beside the text when the text does not lead back to them, selector included.
  // In the last two cases it does, so they are absent: on the wire a mark comes before its letter,
  // so C2 65 becomes a composed letter, while C1 51 becomes Q followed by a combining mark.
  const struct {
    const char* what;
    const char* name;
    const char* fields;  ///< N is the service_name.
  } kCases[] = {
      {"KS X 1001", "12 B0A1 B0A2", "N.character_table=18 N.text='' N.bytes=[18,0xB0,0xA1,0xB0,0xA2]"},
      {"GB 2312", "13 B0A1", "N.character_table=19 N.text='' N.bytes=[19,0xB0,0xA1]"},
      {"a reserved selector", "0C 4142", "N.character_table=12 N.text='' N.bytes=[12,0x41,0x42]"},
      {"a byte without a character", "41 A6 42", "N.text='AB' N.bytes=[0x41,0xA6,0x42]"},
      {"a mark without a letter, which goes on a space rather than on the A", "41 C2",
       "N.text='A \u0301' N.bytes=[0x41,0xC2]"},
      {"marks without a letter", "51 C1 C2", "N.text='Q \u0300\u0301' N.bytes=[0x51,0xC1,0xC2]"},
      {"a trailing NUL", "41535452412031 00", "N.text='ASTRA 1' N.bytes.#=8"},
      {"a letter with a mark that Unicode composes", "4D C2 65 74 C8 65 6F", "N.text='M\u00E9t\u00EBo' N.bytes=-"},
      {"a mark that it does not", "C1 51", "N.text='Q\u0300' N.bytes=-"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string fields = c.fields;
    // Replaces the N and keeps the dot. The search resumes at the start of the inserted path,
    // which has no capital N, so the loop moves on to the next placeholder and ends.
    for (size_t at = 0; (at = fields.find("N.", at)) != fields.npos;)
      fields.replace(at, 1, "services.0.descriptors.0.service_name");
    ExpectWire<Sdt>(ServiceNamed(Hex(c.name)), fields);
  }
}

}  // namespace
}  // namespace bitstream
