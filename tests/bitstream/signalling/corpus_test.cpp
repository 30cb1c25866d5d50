// Sections that other tools wrote. The expected values are those of the .xml beside each file, or tshark's.
#include "bitstream/mpeg2s/ait/application_descriptors.h"
#include "bitstream/mpeg2s/ait/application_information_section.h"
#include "bitstream/mpeg2s/ait/transport_descriptors.h"
#include "bitstream/mpeg2s/atsc/ac3_audio_stream_descriptor.h"
#include "bitstream/mpeg2s/atsc/user_private_descriptors.h"
#include "bitstream/mpeg2s/psi/psi_sections.h"
#include "bitstream/mpeg2s/scte35/splice_info_section.h"
#include "bitstream/registry/descriptor_factory.h"
#include "bitstream/support/wire_check.h"
#include "platform/big_endian.h"
#include "platform/text.h"
#include "support/tools.h"
#include "support/transport.h"

namespace bitstream {
namespace {

using test::Bytes;
using test::ByteSpan;
using test::ExpectFields;
using test::ExpectWire;
using test::ReadAs;
using Ait = ApplicationInformationSection;

std::vector<Bytes> Sections(const std::string& name) {
  return test::SplitSections(test::ReadFile(test::CorpusPath("sections/" + name + ".bin")));
}

/// The descriptors of the loop whose 12-bit length stands at `offset`.
std::vector<Bytes> Loop(ByteSpan section, size_t offset) {
  std::vector<Bytes> descriptors;
  // The length field takes 2 bytes, and the mask removes the 4 bits above the 12-bit length. The
  // loop starts right behind it.
  ByteSpan rest = section.subspan(offset + 2, platform::LoadBe16(&section[offset]) & 0x0FFF);
  // Each step skips the tag, the length byte and as many bytes as that length says. The lengths
  // must add up exactly to the loop's length, as nothing here checks them.
  for (; !rest.empty(); rest = rest.subspan(2 + rest[1]))
    descriptors.emplace_back(rest.begin(), rest.begin() + 2 + rest[1]);
  return descriptors;
}

/// The tags of those that their class refuses, or that are not rewritten identically.
Bytes Exceptions(const std::vector<Bytes>& descriptors, uint8_t scope) {
  Bytes tags;
  for (const Bytes& wire : descriptors) {
    // Attached before reading, because a refusal shows only in the reports: the reader then keeps
    // the descriptor as raw bytes, which are written back identically and would pass the
    // comparison below.
    test::ReportLog log;
    BitstreamContext context = log.Attach(ReadContext(wire));
    const std::shared_ptr<Descriptor> descriptor = ReadDescriptor(context, scope);
    // Two endings are no refusal: 0 for a descriptor that was read, and 80000005 for a tag without
    // a class in this scope.
    const bool refused = std::ranges::any_of(log.reports, [](const std::string& report) {
      return !report.ends_with(":0") && !report.ends_with(":80000005");
    });
    // The test for null comes first, since the last operand dereferences the pointer. A descriptor
    // is listed once, by its tag, whichever of the three conditions holds.
    if (!descriptor || refused || test::Written(*descriptor) != wire) tags.push_back(wire[0]);
  }
  return tags;
}

TEST(SignallingCorpus, SpliceSections) {
  SKIP_WITHOUT_CORPUS();
  // Index of the section with the long splice_schedule entry in kFields; its descriptors are
  // looked at once more below.
  constexpr size_t kSchedule = 12;
  // One entry for each section, in the order of the file. Neighbouring literals without a comma
  // form a single entry, as in the schedule's. A dash means that the field is absent.
  const char* const kFields[] = {
      "splice_command_type=0 tier=0xFFF",
      "splice_command_type=7",
      "time_signal.splice_time.pts_time=123456789",
      "time_signal.splice_time.pts_time=-",
      "private_command.private_byte=[0xDE,0xAD,0xBE,0xEF]",
      "private_command.private_byte=[0x12,0x34,0x56,0x78,0x98,0x76,0x54,0x32,0x10]",
      "protocol_version=4 pts_adjustment=456789 tier=0x147",
      "splice_insert.splice_event_id=0x12345678 splice_insert.splice_event_cancel_indicator=1",
      "splice_insert.splice_immediate_flag=1 splice_insert.unique_program_id=0x6789",
      "splice_insert.splice_time.pts_time=789456 splice_insert.avail_num=1 splice_insert.avails_expected=3",
      "splice_insert.break_duration.duration=456 splice_insert.components.2.splice_time.pts_time=123801",
      "splice_schedule.events=[]",
      "splice_schedule.events.1.break_duration.duration=64565 splice_schedule.events.2.components.1.component_tag=2 "
      "splice_descriptors.#=6 splice_descriptors.1.preroll=8 splice_descriptors.2.TAI_seconds=1525032891 "
      "splice_descriptors.4.descriptor_data.#=19 splice_descriptors.5.device_restrictions=1 "
      "splice_descriptors.5.segmentation_duration=987654 splice_descriptors.5.components.1.pts_offset=456 "
      "splice_descriptors.5.sub_segments_expected=4",
      "splice_insert.break_duration.duration=6750000 splice_descriptors.0.provider_avail_id=0x12",
      "splice_descriptors.1.streams.0.bit_stream_mode=6 splice_descriptors.1.streams.0.num_channels=14",
  };
  const std::vector<Bytes> sections = Sections("scte35");
  // Has to stop the test on a mismatch, because the loop below uses the index of a section for
  // kFields too.
  ASSERT_EQ(sections.size(), std::size(kFields));
  for (size_t i = 0; i < sections.size(); ++i) ExpectWire<SpliceInfoSection>(sections[i], kFields[i]);
  // One segmentation descriptor is kept as its bytes: its Ad-ID has 4 bytes instead of 12.
  EXPECT_EQ(Exceptions(Loop(sections[kSchedule], 60), TABLE_ID_splice_info_section), Bytes{0x02});

  ExpectWire<SpliceInfoSection>(
      Sections("scte35-components").at(0),
      "splice_insert.splice_time.pts_time=56789 splice_insert.break_duration.duration=27000000");
}

TEST(SignallingCorpus, ApplicationSections) {
  SKIP_WITHOUT_CORPUS();
  const std::vector<Bytes> sections = Sections("applications");
  // Both fields share the 16-bit table extension, so test flag 1 and type 0x1234 stand there as
  // 0x9234.
  ExpectWire<Ait>(sections.at(1), "version_number=21 test_application_flag=1 application_type=0x1234");
  ExpectWire<Ait>(
      sections.at(2),
      "application_type=0x789A applications.1.application_control_code=0xAB "
      "applications.1.application_identifier.organization_id=0x87654321 applications.1.descriptors.2.usage_type=0x83");
  // Only read and not compared after writing, because the reserved bytes of one descriptor change.
  // The check of the whole loop below pins down that this is the only difference. That loop's
  // length stands at 8, behind 3 bytes up to section_length and 5 more of header.
  ExpectFields(ReadAs<Ait>(sections.at(4)),
               "descriptors.1.application_names.1.application_name.text='Bar app' descriptors.6.parameters.#=3 "
               "descriptors.7.classpath_extension_length=18 descriptors.9.application_ids=[1,10,100] "
               "descriptors.12.platform_id=0x12345 descriptors.14.labels.1.prefetch_priority=75 "
               "descriptors.16.dii_loop.3.association_tag=8 descriptors.22.protocol_id=0x1234 "
               "descriptors.25.application_profiles.1.version_minor=12 descriptors.25.visibility=3 "
               "descriptors.26.version=0x12345678 descriptors.26.launchable_completely_from_cache=1 "
               "descriptors.28.applications.1.application_priority=89 descriptors.33.icon_flags=0x47 "
               "descriptors.35.handles_configuration_changed=1 descriptors.3.descriptor_data.#=6 "
               "descriptors.31.descriptor_data.#=28 descriptors.37.descriptor_data.#=33");
  // 0x6F, 0x17 and 0x06 have no class in this table and are kept as their bytes; the reserved bytes of 0x0B are
  // written as ones.
  EXPECT_EQ(Exceptions(Loop(sections.at(4), 8), TABLE_ID_application_information_section), test::Hex("0B"));
}

TEST(SignallingCorpus, XaitAndAtscDescriptors) {
  SKIP_WITHOUT_CORPUS();
  // The last descriptor packs version and policy into one byte, five bits and three: 30 and 6 make
  // 0xF6.
  ExpectWire<CA_section>(Sections("xait").at(0),
                         "descriptors.0.xait_PID=0x123 descriptors.1.xait_service_id=0xBEEF "
                         "descriptors.2.xait_version_number=30 descriptors.2.xait_update_policy=6");

  // The single descriptors below are picked from this loop by position, and the whole loop is then
  // checked for exceptions.
  const std::vector<Bytes> loop = Loop(Sections("atsc").at(3), 11);
  // This one carries asvcflags and the next one mainid: the two fields share a place, and the
  // descriptor's bsmod selects which of them is there.
  ExpectWire<Ac3AudioStreamDescriptor>(loop.at(6), "sample_rate_code=2 bit_rate_code=3 num_channels=5 asvcflags=0xEF");
  ExpectWire<Ac3AudioStreamDescriptor>(loop.at(7), "mainid=6 textlen=11 language_2=0x666F6F additional_info.#=5");
  ExpectWire<CaptionServiceDescriptor>(loop.at(20), "entries.0.line21_field=1 entries.1.caption_service_number=0x23");
  // A caption service descriptor without services is refused.
  EXPECT_EQ(Exceptions(loop, 0), Bytes{0x86});
}

TEST(SignallingCorpus, ABroadcastApplicationTableReadsAsInTshark) {
  SKIP_WITHOUT_CORPUS();
  // 188 bytes is the size of a transport stream packet, so the division and multiplication round
  // down to whole packets.
  Bytes stream = test::ReadFile(test::CorpusPath("streams/ait.ts"));
  stream.resize(stream.size() / 188 * 188);  // tshark refuses a last packet that is cut short.
  // tshark gets the shortened stream from this file, and the section below is cut from the same
  // bytes, so both sides see the same data.
  const std::string path = test::Store("ait.ts", stream);
  const test::Record expected = test::Tshark(path, "dvb_ait",
                                             {"mp2t.pid", "dvb_ait.app.app_id", "dvb_ait.descr.app.prio",
                                              "dvb_ait.descr.sim_app_loc.initial_path"})
                                    .at(0);
  // The PID comes from tshark's record, so the test need not know it. The first section on that
  // PID is compared with the first record.
  const Bytes wire = test::CarriedSections(stream, static_cast<uint16_t>(expected.Number("mp2t.pid"))).at(0);
  // Each value is added with a comma in front, which spares a special case for the first one; the
  // comparisons at the end put the same comma before tshark's list.
  std::string ids, priorities, paths;
  // Position of the first application: 8 header bytes, 2 for the length of the common loop and 2
  // for that of the application loop. This holds because the common loop of this table is empty.
  size_t offset = 12;
  for (const Ait::Application& application : ReadAs<Ait>(wire).applications) {
    const auto* properties = FindDescriptor<ApplicationDescriptor>(application.descriptors);
    const auto* location = FindDescriptor<SimpleApplicationLocationDescriptor>(application.descriptors);
    // Both pointers are dereferenced below, so an application that lacks either descriptor must
    // end the test here.
    ASSERT_TRUE(properties && location);
    // The width and the 0x prefix have to match tshark's text, as the lists are compared as
    // strings: identifier 10 becomes ",0x000a".
    ids += platform::Format(",0x%04x", application.application_identifier.application_id);
    priorities += platform::Format(",0x%02x", properties->application_priority);
    paths.append(",").append(location->initial_path.begin(), location->initial_path.end());
    // Only the boundary descriptors, which have no class, are not rewritten.
    for (const uint8_t tag : Exceptions(Loop(wire, offset + 7), wire[0])) EXPECT_EQ(tag, 0x17);
    // An application has 6 bytes of identifier, 1 of control code and 2 of loop length before its
    // descriptors. That makes 9 in all and puts the length at offset 7, where the loop above reads
    // it.
    offset += 9 + application.application_descriptor_loop_length;
  }
  // A missing, additional or reordered application also makes these strings differ, so the count
  // needs no check of its own.
  EXPECT_EQ(ids, "," + expected.Text("dvb_ait.app.app_id"));
  EXPECT_EQ(priorities, "," + expected.Text("dvb_ait.descr.app.prio"));
  EXPECT_EQ(paths, "," + expected.Text("dvb_ait.descr.sim_app_loc.initial_path"));
}

}  // namespace
}  // namespace bitstream
