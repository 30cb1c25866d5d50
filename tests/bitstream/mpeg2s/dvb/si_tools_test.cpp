// Service information that others wrote, and ours as others read it.
#include "bitstream/mpeg2s/dvb/component_descriptors.h"
#include "bitstream/mpeg2s/dvb/event_descriptors.h"
#include "bitstream/mpeg2s/dvb/linkage_descriptor.h"
#include "bitstream/mpeg2s/dvb/multiplex_descriptors.h"
#include "bitstream/mpeg2s/dvb/naming_descriptors.h"
#include "bitstream/mpeg2s/dvb/network_sections.h"
#include "bitstream/mpeg2s/dvb/partial_stream_sections.h"
#include "bitstream/mpeg2s/dvb/reference_descriptors.h"
#include "bitstream/mpeg2s/dvb/region_descriptors.h"
#include "bitstream/mpeg2s/dvb/service_descriptors.h"
#include "bitstream/mpeg2s/dvb/service_sections.h"
#include "bitstream/mpeg2s/dvb/time_sections.h"
#include "bitstream/mpeg2s/dvb/tv_anytime_descriptors.h"
#include "bitstream/support/wire_check.h"
#include "platform/text.h"
#include "support/log_capture.h"
#include "support/tools.h"
#include "support/transport.h"

namespace bitstream {
namespace {

using std::make_shared;
using test::Ascii;
using Fields = std::map<std::string, std::string>;

// The BAT is sent on the SDT's PID, and the TDT and TOT share one.
enum Pid : uint16_t { kNitPid = 0x10, kSdtPid = 0x11, kEitPid = 0x12, kTimePid = 0x14, kSitPid = 0x1F };

// The first 16 bits are a Modified Julian Date, 0xC079 = 49273, and the rest is the time in binary
// coded decimal, 12 45 00. The next constant is the same moment as tshark prints it.
constexpr uint64_t kTime = 0xC079124500;
constexpr const char* kTimeText = "Oct 13, 1993 12:45:00.000000000 UTC";
constexpr uint32_t kFra = 0x465241;

TEST(SiTools, FfmpegsSdtAndNitAreRewrittenIdentically) {
  // The stream is made on the spot, so the ids asked for on the command line are the ones expected
  // below; the accented letter makes the name more than plain ASCII.
  const test::Bytes stream = test::ReadFile(
      test::Ffmpeg("si.ts",
                   "-f lavfi -i sine=d=0.1 -mpegts_flags system_b+nit -mpegts_original_network_id 8442 "
                   "-mpegts_transport_stream_id 77 -mpegts_service_id 5 -mpegts_service_type digital_radio "
                   "-metadata service_provider=Varnel -metadata service_name=Télé"));
  // Asking for element 0 with at() throws if the stream carried no such section, so a missing
  // table cannot pass unnoticed.
  test::ExpectWire<ServiceDescriptionSection>(
      test::CarriedSections(stream, kSdtPid).at(0),
      "transport_stream_id=77 original_network_id=8442 services.0.service_id=5 services.0.running_status=4 "
      "services.0.descriptors.0.service_type=2 services.0.descriptors.0.service_provider_name.text='Varnel' "
      "services.0.descriptors.0.service_name.text='Télé'");
  // The network name expected is the same string as the service provider, and the network id the
  // same number as the original network id.
  test::ExpectWire<NetworkInformationSection>(
      test::CarriedSections(stream, kNitPid).at(0),
      "network_id=8442 network_descriptors.0.network_name.text='Varnel' elements.0.transport_stream_id=77 "
      "elements.0.transport_descriptors.0.entries.0.service_id=5");
}

// Writes the section into a transport stream on the given PID, has tshark dissect the stored file
// and compares the first record. The fields asked for are the keys of the expected map, so a
// caller lists just what it wants checked.
void ExpectTsharkReads(Section&& section, Pid pid, const std::string& protocol, const Fields& expected) {
  test::Multiplex multiplex;
  for (int i = 0; i < 12; ++i) multiplex.AddSection(pid, test::Written(section));
  std::vector<std::string> names;
  for (const auto& field : expected) names.push_back(field.first);
  const auto records = test::Tshark(test::Store(protocol + ".ts", multiplex.bytes()), protocol, names);
  // Whole maps are compared, so a field that tshark does not report counts as a difference as much
  // as a wrong value does.
  EXPECT_EQ(records.at(0).fields, expected);
}

TEST(SiTools, TsharkReadsOurNitAndBat) {
  // Both tables below carry these two streams. The first has a service list and the second no
  // descriptors, so ids of streams come in pairs while the services 7 and 8 belong to stream 1.
  // The zeros are loop lengths, which writing works out.
  const std::vector<TransportStreamEntry> streams = {
      {1, 2, 0, {make_shared<ServiceListDescriptor>(0, std::vector<ServiceListDescriptor::Entry>{{7, 1}, {8, 2}})}},
      {3, 4, 0, {}}};
  const auto link = make_shared<LinkageDescriptor>(0, 1, 2, 3, LinkageDescriptor::kMobileHandover, test::Bytes{});
  // Handover type 2 is one of those that carry a network id; without it, 0x44 would not be in the
  // bytes for tshark to find. Members not named here take their defaults.
  link->mobile_handover_info = {.hand_over_type = 2, .network_id = 0x44};
  // tshark joins the values of a repeated field with commas, in the order of the bytes. A CRC
  // status of 1 means that it found our checksum correct.
  ExpectTsharkReads(
      NetworkInformationSection(0x1234, 3, 1, 0, 0, {make_shared<NetworkNameDescriptor>(0, "Net"), link}, streams),
      kNitPid, "dvb_nit",
      {{"mpeg_sect.crc.status", "1"},
       {"dvb_nit.sid", "0x1234"},
       {"dvb_nit.version", "0x03"},
       {"mpeg_descr.net_name.name", "Net"},
       {"mpeg_descr.linkage.network_id", "0x0044"},
       {"dvb_nit.ts.id", "0x0001,0x0003"},
       {"mpeg_descr.svc_list.id", "0x0007,0x0008"}});
  // The streams are the same, but here their original network ids, 2 and 4, are checked instead of
  // the transport stream ids.
  ExpectTsharkReads(
      BouquetAssociationSection(3, 1, 0, 0, 0x4321, {make_shared<BouquetNameDescriptor>(0, Ascii("Mix"))}, streams),
      kSdtPid, "dvb_bat",
      {{"mpeg_sect.crc.status", "1"},
       {"dvb_bat.bouquet_id", "0x4321"},
       {"mpeg_descr.bouquet_name.name", "Mix"},
       {"dvb_bat.ts.original_nid", "0x0002,0x0004"}});
}

TEST(SiTools, TsharkReadsOurEitAndSit) {
  // The list holds shared pointers, so the EIT and the SIT below write the same descriptor
  // objects.
  const DescriptorList about = {
      make_shared<ShortEventDescriptor>(0, 0x656E67, 0, Ascii("News"), 0, Ascii("Of the day")),
      make_shared<ExtendedEventDescriptor>(0, 0, 0, 0x656E67, 0, Ascii("And more")),
      make_shared<ParentalRatingDescriptor>(0, std::vector<ParentalRatingDescriptor::Rating>{{kFra, 9}})};
  // The arguments start with service id 5 and version 3; 6 and 7 are the transport stream and
  // original network ids. In the event, 0x014530 is 1 h 45 min 30 s in binary coded decimal.
  ExpectTsharkReads(EventInformationSection(5, 3, 1, 0, 1, 6, 7, 1, 0x4E, {{8, kTime, 0x014530, 4, 0, 0, about}}),
                    kEitPid, "dvb_eit",
                    {{"mpeg_sect.crc.status", "1"},
                     {"dvb_eit.sid", "0x0005"},
                     {"dvb_eit.tsid", "0x0006"},
                     {"dvb_eit.original_nid", "0x0007"},
                     {"dvb_eit.evt.start_time", kTimeText},
                     {"dvb_eit.evt.duration", "0x014530"},
                     {"mpeg_descr.short_evt.name", "News"},
                     {"mpeg_descr.short_evt.txt", "Of the day"},
                     {"mpeg_descr.ext_evt.txt", "And more"},
                     {"mpeg_descr.parental_rating.country_code", "FRA"}});
  // The SIT puts descriptors meant for an event under a service, so one field is enough to show
  // that its loop is found.
  ExpectTsharkReads(
      SelectionInformationSection(3, 1, 0, 0, {}, {{5, 4, 0, about}}, 0), kSitPid, "dvb_sit",
      {{"mpeg_sect.crc.status", "1"}, {"dvb_sit.svc.id", "0x0005"}, {"mpeg_descr.short_evt.name", "News"}});
}

TEST(SiTools, TsharkReadsOurEventAndServiceDescriptors) {
  // The international area code is left empty. The digits of the other four parts run together as
  // tshark shows them, 44 + 1 + 20 + 7946, and the lengths of the parts are checked one by one.
  const auto phone = make_shared<TelephoneDescriptor>();
  phone->foreign_availability = 1;
  phone->connection_type = 2;
  phone->country_prefix = Ascii("44");
  phone->operator_code = Ascii("1");
  phone->national_area_code = Ascii("20");
  phone->core_number = Ascii("7946");
  const auto copy_of = make_shared<TimeShiftedEventDescriptor>();
  copy_of->reference_service_id = 5;
  copy_of->reference_event_id = 9;
  // Each pair is an id and a running status; the expected lists 0x0007,0x0100 and 4,1 are its two
  // columns.
  const auto status = make_shared<TvaIdDescriptor>();
  status->tva_loop = {{7, 4}, {0x100, 1}};
  // Neither entry sets a location, so both have 0 and carry their bytes inline. The lengths
  // expected, 3 and 2, are those of the strings without a terminator.
  const auto crids = make_shared<ContentIdentifierDescriptor>();
  // tshark misreads an entry that refers to a content identifier table (crid_location 1), and what follows it.
  crids->crid_loop = {{.crid_type = 1, .crid_byte = Ascii("/ab")}, {.crid_type = 0x31, .crid_byte = Ascii("/c")}};
  // Day 13, month 10, 12:45, in fields of 5, 4, 5 and 6 bits.
  const auto label = make_shared<PdcDescriptor>(0, 0x6D32D);
  // The first two numbers are four-bit levels that share a byte, 0x43 on the wire, followed by the
  // user byte.
  const auto genre = make_shared<ContentDescriptor>(0, std::vector<ContentDescriptor::ContentNibble>{{4, 3, 0x21}});
  // All six descriptors sit in one event, so a wrong length in one would also upset how tshark
  // reads those after it.
  ExpectTsharkReads(
      EventInformationSection(5, 3, 1, 0, 0, 6, 7, 0, 0x4E,
                              {{8, kTime, 0x014530, 4, 0, 0, {phone, copy_of, status, crids, label, genre}}}),
      kEitPid, "dvb_eit",
      {{"mpeg_sect.crc.status", "1"},
       {"mpeg_descr.phone.foreign", "0x01"},
       {"mpeg_descr.phone.conn_t", "0x02"},
       // tshark's name for the lengths of both the country prefix and the national area code.
       {"mpeg_descr.phone.nat_code_len", "2,2"},
       {"mpeg_descr.phone.int_code_len", "0"},
       {"mpeg_descr.phone.op_code_len", "1"},
       {"mpeg_descr.phone.core_n_len", "4"},
       {"mpeg_descr.phone.number", "441207946"},
       {"mpeg_descr.tshift_evt.sid", "0x0005"},
       {"mpeg_descr.tshift_evt.eid", "0x0009"},
       {"mpeg_descr.tva.id", "0x0007,0x0100"},
       {"mpeg_descr.tva.status", "4,1"},
       {"mpeg_descr.content_identifier.crid_type", "0x01,0x31"},
       {"mpeg_descr.content_identifier.crid_location", "0x00,0x00"},
       {"mpeg_descr.content_identifier.crid_len", "3,2"},
       {"mpeg_descr.content_identifier.crid_bytes", "2f6162,2f63"},
       {"mpeg_descr.pdc.day", "13"},
       {"mpeg_descr.pdc.month", "10"},
       {"mpeg_descr.pdc.hour", "12"},
       {"mpeg_descr.pdc.minute", "45"},
       {"mpeg_descr.content.nibble_lvl_1", "0x04"},
       {"mpeg_descr.content.nibble_lvl_2", "0x03"},
       {"mpeg_descr.content.user", "0x21"}});

  const auto cells = make_shared<ServiceAvailabilityDescriptor>();
  cells->availability_flag = 1;
  // Cell ids are 16 bits wide, and 0x200 needs the upper byte.
  cells->cell_id = {1, 0x200};
  const auto authority = make_shared<DefaultAuthorityDescriptor>();
  authority->default_authority_byte = Ascii("tv.example");
  // The country codes are three letters packed with the first in the high byte, so 0x444555 comes
  // back as DEU.
  const DescriptorList service = {
      make_shared<CaIdentifierDescriptor>(0, std::vector<uint16_t>{0x500, 0x1802}),
      make_shared<CountryAvailabilityDescriptor>(0, 1, std::vector<uint32_t>{kFra, 0x444555}),
      make_shared<PrivateDataSpecifierDescriptor>(0, 0x28), authority, cells};
  // 0x77 is the transport stream and 0x20FA the original network. Within the service come the id
  // 5, the two EIT flags, running status 4, free_CA_mode and a length for writing to fill in.
  ExpectTsharkReads(ServiceDescriptionSection(0x77, 3, 1, 0, 0, 0x20FA, {{5, 1, 1, 4, 0, 0, service}}), kSdtPid,
                    "dvb_sdt",
                    {{"mpeg_sect.crc.status", "1"},
                     {"mpeg_descr.ca_id.sys_id", "0x0500,0x1802"},
                     {"mpeg_descr.country_avail.avail_flag", "0x01"},
                     {"mpeg_descr.country_avail.country_code", "FRA,DEU"},
                     {"mpeg_descr.private_data_specifier.id", "0x00000028"},
                     {"mpeg_descr.default_authority.name", "tv.example"},
                     {"mpeg_descr.srv_avail.flag", "0x01"},
                     {"mpeg_descr.srv_avail.cid", "0x0001,0x0200"}});
}

TEST(SiTools, TsharkReadsOurTdtAndTot) {
  // A TDT has no CRC, so no status is expected for it, unlike for the TOT below.
  ExpectTsharkReads(TimeDateSection(kTime), kTimePid, "dvb_tdt", {{"dvb_tdt.utc_time", kTimeText}});
  // The offset 0x0130 is 1 h 30 min in binary coded decimal, which tshark gives as 5400 seconds;
  // it is positive because the polarity is 0.
  const std::vector<LocalTimeOffsetDescriptor::TimeOffset> offsets = {{kFra, 0, 0, 0x0130, kTime, 0x0200}};
  ExpectTsharkReads(TimeOffsetSection(kTime, 0, {make_shared<LocalTimeOffsetDescriptor>(0, offsets)}), kTimePid,
                    "dvb_tot",
                    {{"mpeg_sect.crc.status", "1"},
                     {"dvb_tot.utc_time", kTimeText},
                     {"mpeg_descr.local_time_offset.offset", "5400.000000000"},
                     {"mpeg_descr.local_time_offset.time_of_change", kTimeText}});
}

/// What tshark shows of each event of an EIT, in its notation: the identifiers, and the fields of the descriptors that
/// describe an event, but not their texts, which it does not decode in every character table.
constexpr const char* kEventFields[] = {
    "mpeg_sect.crc",
    "dvb_eit.sid",
    "dvb_eit.evt.id",
    "dvb_eit.evt.duration",
    "mpeg_descr.tag",
    "mpeg_descr.short_evt.lang_code",
    "mpeg_descr.short_evt.name_len",
    "mpeg_descr.short_evt.txt_len",
    "mpeg_descr.ext_evt.descr_num",
    "mpeg_descr.ext_evt.last_descr_num",
    "mpeg_descr.ext_evt.lang_code",
    "mpeg_descr.ext_evt.items_len",
    "mpeg_descr.ext_evt.item_descr_len",
    "mpeg_descr.ext_evt.item_len",
    "mpeg_descr.ext_evt.txt_len",
    "mpeg_descr.component.stream_content",
    "mpeg_descr.component.type",
    "mpeg_descr.component.tag",
    "mpeg_descr.component.lang_code",
    "mpeg_descr.content.nibble_1_2",
    "mpeg_descr.content.user",
    "mpeg_descr.parental_rating.country_code",
    "mpeg_descr.parental_rating.rating",
};

// Turns a parsed EIT into the map that tshark gives for the same section, so that the two can be
// compared with ==. Values are appended in wire order, event by event and descriptor by
// descriptor, since tshark lists repeated fields that way. A field without a value gets no key at
// all.
class EventSummary {
 public:
  explicit EventSummary(const EventInformationSection& eit) {
    // The CRC also serves as the key under which the test below finds the summary belonging to a
    // tshark record.
    Hex("mpeg_sect.crc", 8, eit.CRC_32);
    Hex("dvb_eit.sid", 4, eit.service_id);
    for (const auto& event : eit.events) {
      Hex("dvb_eit.evt.id", 4, event.event_id);
      Hex("dvb_eit.evt.duration", 6, event.duration);
      for (const auto& descriptor : event.descriptors) Add(*descriptor);
    }
  }

  // The reference is into this object, so a caller with a temporary has to copy the map within the
  // same expression.
  const Fields& fields() const { return fields_; }

 private:
  // Descriptors of other types than those below add their tag and nothing more, so the list of
  // tags still covers the whole loop. The names used here must be among kEventFields, or tshark
  // would not be asked for them.
  void Add(const Descriptor& descriptor) {
    Hex("mpeg_descr.tag", 2, descriptor.descriptor_tag);
    if (const auto* brief = dynamic_cast<const ShortEventDescriptor*>(&descriptor)) {
      Code("mpeg_descr.short_evt.lang_code", brief->ISO_639_language_code);
      // Sizes are taken from the decoded members rather than from stored length bytes, so a string
      // cut short on reading shows up as a difference.
      Number("mpeg_descr.short_evt.name_len", brief->name.size());
      Number("mpeg_descr.short_evt.txt_len", brief->text.size());
    } else if (const auto* extended = dynamic_cast<const ExtendedEventDescriptor*>(&descriptor)) {
      Number("mpeg_descr.ext_evt.descr_num", extended->descriptor_number);
      Number("mpeg_descr.ext_evt.last_descr_num", extended->last_descriptor_number);
      Code("mpeg_descr.ext_evt.lang_code", extended->ISO_638_language_code);
      // This one is the stated length of the whole item loop; the lengths of the single strings
      // follow for each item.
      Number("mpeg_descr.ext_evt.items_len", extended->length_of_items);
      for (const auto& item : extended->items) {
        Number("mpeg_descr.ext_evt.item_descr_len", item.item_description.size());
        Number("mpeg_descr.ext_evt.item_len", item.item_char.size());
      }
      Number("mpeg_descr.ext_evt.txt_len", extended->text.size());
    } else if (const auto* component = dynamic_cast<const ComponentDescriptor*>(&descriptor)) {
      Hex("mpeg_descr.component.stream_content", 2, component->stream_content);
      Hex("mpeg_descr.component.type", 2, component->component_type);
      Hex("mpeg_descr.component.tag", 2, component->component_tag);
      Code("mpeg_descr.component.lang_code", component->ISO_639_language_code);
    } else if (const auto* content = dynamic_cast<const ContentDescriptor*>(&descriptor)) {
      for (const auto& nibble : content->content_nibbles) {
        // tshark shows both levels as one byte: 2 and 3 give 0x23.
        Hex("mpeg_descr.content.nibble_1_2", 2, nibble.content_nibble_level_1 << 4 | nibble.content_nibble_level_2);
        Hex("mpeg_descr.content.user", 2, nibble.user_byte);
      }
    } else if (const auto* parental = dynamic_cast<const ParentalRatingDescriptor*>(&descriptor)) {
      for (const auto& rating : parental->ratings) {
        Code("mpeg_descr.parental_rating.country_code", rating.country_code);
        Hex("mpeg_descr.parental_rating.rating", 2, rating.rating);
      }
    }
  }

  void Put(const char* name, const std::string& value) {
    std::string& field = fields_[name];
    // The comma goes in only when a value is already there, so 7 and then 8 give 0x0007,0x0008.
    // This relies on no value being empty, which holds for the three callers below.
    field += (field.empty() ? "" : ",") + value;
  }
  // The star takes the width from digits, and zeros fill it: 5 in four digits is 0x0005. The
  // letters are lower case.
  void Hex(const char* name, int digits, unsigned value) { Put(name, platform::Format("0x%0*x", digits, value)); }
  void Number(const char* name, size_t value) { Put(name, std::to_string(value)); }
  /// Three letters, the first in the high byte.
  void Code(const char* name, uint32_t code) {
    // The braces build a string of three characters, and each cast keeps the low byte of the
    // shifted code: 0x465241 gives F, R and A.
    Put(name, {static_cast<char>(code >> 16), static_cast<char>(code >> 8), static_cast<char>(code)});
  }

  Fields fields_;
};

TEST(SiTools, BroadcastEventsReadAsInTsharkAndAreRewrittenIdentically) {
  SKIP_WITHOUT_CORPUS();
  const std::string path = test::CorpusPath("streams/eit.ts");
  const test::Bytes stream = test::ReadFile(path);
  const test::LogCapture quiet;  // Some sections of the capture are damaged.
  // One summary for each distinct section that could be read, kept until the tshark records are
  // looked up in it.
  std::map<std::string, Fields> by_crc;
  // Both PIDs of the capture that are read for EIT sections; the first is kEitPid.
  for (const uint16_t pid : {0x12, 0x112}) {
    for (const test::Bytes& wire : test::CarriedSections(stream, pid)) {
      EventInformationSection eit, copy;
      // A section that does not read is passed over without failing the test; the tshark filter
      // below likewise admits only those with a correct CRC.
      if (test::ReadInto(eit, wire) != kOk) continue;
      // The map is copied here, before the temporary summary it belongs to is destroyed at the end
      // of the statement.
      const Fields summary = EventSummary(eit).fields();
      // A table is repeated in a broadcast. emplace reports false for a CRC already stored, so a
      // repeated section is not checked again.
      if (!by_crc.emplace(summary.at("mpeg_sect.crc"), summary).second) continue;
      // Two round trips start from the same parse: the section itself is written again, and a copy
      // is rebuilt from its JSON and written. Both must give the received bytes, so the JSON may
      // not lose anything that affects them.
      const std::string json = to_string(&eit, VisitMode::kJsonWrite);
      EXPECT_EQ(from_string(copy, json.c_str()), kOk);
      // Comparing hex strings makes a difference readable in the failure message.
      EXPECT_EQ(test::ToHex(test::Written(eit)), test::ToHex(wire));
      EXPECT_EQ(test::ToHex(test::Written(copy)), test::ToHex(wire)) << json;
    }
  }

  // Packets that end two sections have their values run together.
  const auto records = test::Tshark(path, "dvb_eit && mpeg_sect.crc.status == 1 && count(mpeg_sect.tid) == 1",
                                    {std::begin(kEventFields), std::end(kEventFields)});
  // Without a minimum, a filter that matched nothing would leave the loop below with no work and
  // the test would pass.
  EXPECT_GT(records.size(), 400U);
  // For a CRC that was not read above, the subscript creates an empty map, so the section is
  // reported as a difference with all the fields tshark found.
  for (const test::Record& record : records) EXPECT_EQ(by_crc[record.Text("mpeg_sect.crc")], record.fields);
}

}  // namespace
}  // namespace bitstream
