/*
 * Reads and writes splice information sections, their commands and their descriptors, and compares
 * the fields or the refusal with what is expected. Splice and Cuei build the repeated parts of the
 * input, so a test spells out only the bytes that it is about. Where a command or descriptor is
 * not written back as it was read, `.rewritten` gives the new bytes. A dash in the expected fields
 * means that the field is absent. The later tests fill objects directly to reach values that no
 * wire input can produce.
 */
#include "bitstream/mpeg2s/scte35/segmentation_descriptor.h"
#include "bitstream/mpeg2s/scte35/splice_descriptors.h"
#include "bitstream/mpeg2s/scte35/splice_info_section.h"
#include "bitstream/support/wire_check.h"
#include "support/log_capture.h"
#include "support/transport.h"

namespace bitstream {
namespace {

using test::Bytes;
using test::ExpectRefused;
using test::ExpectWire;
using test::Hex;

/// `rest` starts with tier and splice_command_length.
Bytes Splice(const std::string& rest, const std::string& protocol_to_cw_index = "00 0000000000 00") {
  // By default the seven bytes in front of tier are zero: protocol_version, five bytes with the
  // encryption fields and pts_adjustment, and cw_index.
  const Bytes body = Hex(protocol_to_cw_index + rest);
  // 0xFC3 is the table ID 0xFC followed by two zero flags and two reserved ones. section_length
  // includes the 4 bytes of the CRC: "FFF000 00 0000" gives a body of 13 bytes and a length of 17.
  return test::WithCrc(test::BitPacker().Bits(12, 0xFC3).Bits(12, body.size() + 4).Raw(body).bytes());
}

// 43554549 is "CUEI" in ASCII, the identifier at the start of the body.
Bytes Cuei(uint8_t tag, const std::string& body) { return test::Descriptor(tag, Hex("43554549" + body)); }

TEST(SpliceSection, SamplesOfTheStandard) {
  // A pts_time has 33 bits: the last bit of FE is its highest, here 0, and 72BD0050 is the rest.
  // The descriptor's length of 0x1C ends right after the segment numbers, so sub_segment_num is
  // absent even for type 0x34.
  ExpectWire<SpliceInfoSection>(
      "FC3034000000000000FFFFF00506FE72BD0050001E021C435545494800008E7FCF0001A599B00808000000002CA0A18A3402009AC9D17E",
      "time_signal.splice_time.pts_time=0x072BD0050 splice_descriptors.0.segmentation_event_id=0x4800008E "
      "splice_descriptors.0.segmentation_type_id=0x34 splice_descriptors.0.sub_segment_num=-");
  ExpectWire<SpliceInfoSection>(
      "FC302F000000000000FFFFF014054800008F7FEFFE7369C02EFE0052CCF500000000000A0008435545490000013562DBA30A",
      "section_name='Splice info section' splice_insert.splice_event_id=0x4800008F "
      "splice_insert.break_duration.duration=0x52CCF5 splice_descriptors.0.provider_avail_id=0x135");
}

TEST(SpliceSection, Commands) {
  // Flags decide which parts follow. In splice_insert, 1F clears the program flag and sets the
  // immediate flag, so components come without times; 8F clears both, and each component has a
  // splice_time. In 7F the time is unspecified and takes one byte, in FE it is given and takes
  // five. The schedule has 1 + 19 + 16 = 0x24 bytes.
  const std::pair<const char*, const char*> kCases[] = {
      {"123000 00 0000 FFFF", "tier=0x123 splice_command_type=0 alignment_stuffing=[255,255]"},
      {"FFF000 07 0000", "splice_command_type=7"},
      {"FFFFFF 06 FF00000001 0000", "splice_command_length=0xFFF time_signal.splice_time.pts_time=0x100000001"},
      {"FFF005 FF 4142434401 0000", "private_command.private_byte=[0x41,0x42,0x43,0x44,1]"},
      {"FFF005 05 00000001 FF 0000", "splice_insert.splice_event_cancel_indicator=1 splice_insert.avail_num=-"},
      {"FFF00D 05 00000001 7F 1F 02 0A 0B 0005 01 02 0000",
       "splice_insert.components.1.component_tag=11 splice_insert.components.1.splice_time=-"},
      {"FFF013 05 00000001 7F 8F 02 0A 7F 0B FE00000009 0005 01 02 0000",
       "splice_insert.components.1.splice_time.pts_time=9 splice_insert.avails_expected=2"},
      {"FFF024 04 02 00000001 7F FF 00000064 FE00000007 0005 01 02  00000002 7F 1F 01 0A 000000C8 0006 03 04 0000",
       "splice_schedule.events.0.utc_splice_time=100 splice_schedule.events.0.break_duration.duration=7 "
       "splice_schedule.events.1.components.0.utc_splice_time=200"},
  };
  for (const auto& [rest, fields] : kCases) ExpectWire<SpliceInfoSection>(Splice(rest), fields);
}

TEST(SpliceSection, FindsItsDescriptorsDespiteAWrongCommandLength) {
  const std::string loop = "000A 0008 43554549 00000007";
  // The time_signal takes one byte, 7F. A length of 3 is too long, and the two bytes it adds are
  // skipped; a length of 0 is too short, and the loop is sought behind the command's real end.
  // Both are written with the length 1.
  for (const std::string command : {"FFF003 06 7F 0000", "FFF000 06 7F"}) {
    ExpectWire<SpliceInfoSection>(Splice(command + loop), "splice_descriptors.0.provider_avail_id=7",
                                  {.rewritten = Splice("FFF001 06 7F" + loop)});
  }
}

TEST(SpliceSection, Refusals) {
  ExpectRefused<SpliceInfoSection>(Splice("FFF000 02 0000"), "", kNotImplemented);
  // The 8 in 82 is the encrypted_packet bit, which is refused before any command is looked at.
  ExpectRefused<SpliceInfoSection>(Splice("FFF000 00 0000", "00 8200000000 00"), "", kNotImplemented);
  ExpectRefused<SpliceInfoSection>(Splice("FFF005 05 0000"), "", kNotEnoughData);
  // One byte is left before the CRC, while the loop announces two.
  ExpectRefused<SpliceInfoSection>(Splice("FFF000 00 0002 00"),
                                   "bitstream_remaining_bytes(bs)(1) >= descriptor_loop_length(2)");
  // The 7 sets the private_indicator bit, and this check fails before the zero CRC matters.
  ExpectRefused<SpliceInfoSection>("FC7005 00 00000000", "private_indicator(1) == 0(0)");

  SpliceInfoSection section;
  EXPECT_EQ(test::MeasureResult(section), kBadData) << "no command";
  section.splice_command = std::make_shared<SpliceNull>();
  section.encrypted_packet = 1;
  EXPECT_EQ(test::MeasureResult(section), kNotImplemented);
  // Measuring stopped after 1 + 5 + 1 + 3 + 1 + 2 = 13 bytes, from protocol_version through the
  // descriptor loop's length. The 4 bytes of the CRC are not yet counted.
  EXPECT_EQ(section.section_length, 13);
}

TEST(SpliceSection, LogsItsFailedChecksUnderItsOwnSource) {
  Bytes damaged = Splice("FFF000 00 0000");
  // Byte 5 belongs to pts_adjustment, where each value is valid, so only the CRC can reveal the
  // change.
  damaged[5] ^= 1;
  SpliceInfoSection section;
  SegmentationDescriptor segmentation;
  const test::LogCapture log;
  EXPECT_EQ(test::ReadInto(section, damaged), kBadData);
  EXPECT_EQ(test::ReadInto(segmentation, Cuei(2, "00000001 7F BF 03 0B")), kBadData);
  EXPECT_EQ(log.SourceOf("crc32_actual"), "src\\mpeg2s\\mpeg2s_sections");
  EXPECT_EQ(log.SourceOf("segmentation_upid_length"), "src\\mpeg2s\\mpeg2s_descriptors");
  EXPECT_EQ(log.FunctionOf("segmentation_upid_length"), "Read");
}

TEST(SpliceSection, MeasureRefusesWhatACountCannotHold) {
  const auto dtmf = std::make_shared<DtmfDescriptor>();
  // dtmf_count has 3 bits and ends at 7.
  dtmf->DTMF.resize(8);
  const auto audio = std::make_shared<AudioDescriptor>();
  // The number of streams has 4 bits and ends at 15.
  audio->streams.resize(16);
  const auto segmentation = std::make_shared<SegmentationDescriptor>();
  // 250 would fit the length byte of the UPID itself, but the fixed fields around it push the
  // descriptor beyond 255 bytes.
  segmentation->segmentation_upid.resize(250);
  // The type is spelled out because the three pointers have different types. Each descriptor gets
  // a section of its own, so that one refusal cannot hide another.
  for (const Shared<SpliceDescriptor>& descriptor : std::vector<Shared<SpliceDescriptor>>{dtmf, audio, segmentation}) {
    SpliceInfoSection section;
    section.splice_command = std::make_shared<SpliceNull>();
    section.splice_descriptors = {descriptor};
    EXPECT_EQ(test::MeasureResult(section), kBadData);
  }
}

TEST(SpliceSection, MeasureSetsAPrivateCommandsLengthAndRefusesTooManyEvents) {
  SpliceInfoSection section;
  section.splice_command = std::make_shared<PrivateCommand>(0, Hex("4142"));
  // The bytes of a private command have no end of their own, so the unspecified length has to be
  // replaced by the real one, 2.
  section.splice_command->splice_command_length = SpliceCommand::kUnspecifiedLength;
  EXPECT_EQ(test::Written(section), Splice("000002 FF 4142 0000"));
  // The event count is a single byte, so 256 is the first number that it cannot hold.
  section.splice_command = std::make_shared<SpliceSchedule>(0, std::vector<SpliceScheduleEvent>(256));
  EXPECT_EQ(test::MeasureResult(section), kBadData);
}

TEST(SpliceSection, JsonDefaultsToSpliceNullAndLeavesOutUnknownDescriptors) {
  SpliceInfoSection section;
  ASSERT_EQ(from_string(section, R"({"splice_descriptors": [{"descriptor_tag": 9}, {"descriptor_tag": 0}]})"), kOk);
  // Tag 9 has no class and vanishes. The other descriptor gets the CUEI identifier and a
  // provider_avail_id of 0 by default, which makes a loop of 10 bytes.
  EXPECT_EQ(test::Written(section), Splice("000000 00 000A 0008 43554549 00000000"));
}

TEST(SpliceCommand, AFlagOfNeitherZeroNorOneSelectsNeitherBranch) {
  SpliceInfoSection section;
  // The flag goes into one bit, and the lowest bit of 2 is 0. The time is written only for a flag
  // of 1, so the 5 does not appear.
  section.splice_command = std::make_shared<TimeSignal>(SpliceTime{.time_specified_flag = 2, .pts_time = 5});
  EXPECT_EQ(test::Written(section), Splice("000001 06 7F 0000"));
  const auto insert = std::make_shared<SpliceInsert>();
  insert->program_splice_flag = insert->duration_flag = 2;
  section.splice_command = insert;
  // Neither a splice_time nor a component count stands between 0F and the unique_program_id, which
  // leaves 4 + 1 + 1 + 2 + 1 + 1 = 0x0A bytes.
  EXPECT_EQ(test::Written(section), Splice("00000A 05 00000000 7F 0F 0000 00 00 0000"));

  SegmentationDescriptor segmentation;
  segmentation.program_segmentation_flag = segmentation.delivey_not_restricted_flag = 1;
  segmentation.segmentation_duration_flag = 2;
  EXPECT_EQ(test::Written(segmentation), Cuei(2, "00000000 7F BF 00 00 00 00 00"));
}

TEST(SpliceCommand, EqualityLeavesOutWhatACancelledEventDoesNotSend) {
  SpliceInsert a;
  SpliceInsert b;
  b.avail_num = 1;
  EXPECT_FALSE(SpliceCommandEqual(a, b));
  a.splice_event_cancel_indicator = b.splice_event_cancel_indicator = 1;
  EXPECT_TRUE(SpliceCommandEqual(a, b));
  // Both commands have no fields, so only their types tell them apart.
  EXPECT_FALSE(SpliceCommandEqual(SpliceNull(), BandwidthReservation()));
}

TEST(SpliceDescriptors, Fields) {
  ExpectWire<AvailDescriptor>("00 08 41424344 00000102", "identifier=0x41424344 provider_avail_id=0x102");
  ExpectWire<DtmfDescriptor>(Cuei(1, "32 7F 313223"), "preroll=50 dtmf_count=3 DTMF=[0x31,0x32,0x23]");
  ExpectWire<TimeDescriptor>(Cuei(3, "FFFFFFFFFFFE 00000005 0025"),
                             "TAI_seconds=0xFFFFFFFFFFFE TAI_ns=5 UTC_offset=37");
  // 4B is 010 0101 1 in binary: bit_stream_mode 2, num_channels 5 and full_srvc_audio 1.
  ExpectWire<AudioDescriptor>(Cuei(4, "1F 07 656E67 4B"),
                              "streams.0.bit_stream_mode=2 streams.0.num_channels=5 streams.0.full_srvc_audio=1");
  // provider_avail_id needs 4 bytes; two lie inside the length of 6, and the two behind it must
  // not be used.
  ExpectRefused<AvailDescriptor>("00 06 43554549 0000 0000", "", kNotEnoughData);
}

TEST(SpliceDescriptors, Segmentation) {
  ExpectWire<SegmentationDescriptor>(Cuei(2, "00000001 FF"), "segmentation_event_id=1 segmentation_type_id=-");
  // 56 is 0 1 0 1 0 1 10 in binary: components instead of the whole program, a duration, and
  // restrictions with device_restrictions 2. Type 0x36 is followed by the two sub-segment bytes.
  ExpectWire<SegmentationDescriptor>(Cuei(2, "00000001 7F 56 01 0A FF00000002 0100000003 0C 02 AABB 36 01 02 03 04"),
                                     "web_delivery_allowed_flag=1 no_regional_blackout_flag=0 device_restrictions=2 "
                                     "components.0.pts_offset=0x100000002 segmentation_duration=0x100000003 "
                                     "segmentation_upid=[0xAA,0xBB] sub_segment_num=3 sub_segments_expected=4");
  // Type 0x3C has no sub-segment fields, so 03 04 is ignored and not written back.
  ExpectWire<SegmentationDescriptor>(Cuei(2, "00000001 7F BF 00 00 3C 01 02 03 04"),
                                     "delivey_not_restricted_flag=1 archive_allowed_flag=- sub_segment_num=-",
                                     {.rewritten = Cuei(2, "00000001 7F BF 00 00 3C 01 02")});
  // UPID type 3 demands exactly 12 bytes, and the length is refused before any of them is read.
  ExpectRefused<SegmentationDescriptor>(Cuei(2, "00000001 7F BF 03 0B"), "12(12) == segmentation_upid_length(11)");
}

}  // namespace
}  // namespace bitstream
