/*
 * Carries the service, event and running status tables through one syntax per section, used alike
 * for reading and showing. Each Syntax checks table_id first, then takes the length and, where the
 * table has one, the long header, and then loops over its entries. The entry syntax of services
 * and events is a method of its own, so that a single entry can also be read or shown without its
 * section's loop. Such an entry still depends on the section object, whose table_id decides how
 * its descriptors are understood.
 */
#include "bitstream/mpeg2s/dvb/service_sections.h"

namespace bitstream {

// For a section built from values: section_length and CRC are passed on as 0, not worked out here.
ServiceDescriptionSection::ServiceDescriptionSection(uint16_t stream_id, uint8_t version, uint8_t current,
                                                     uint8_t number, uint8_t last_number, uint16_t network_id,
                                                     std::vector<Service> entries)
    : ServiceDescriptionSection(0, stream_id, version, current, number, last_number, network_id, std::move(entries),
                                0) {}

// No constructor takes a table_id, although Syntax accepts two of them.
ServiceDescriptionSection::ServiceDescriptionSection(uint16_t length, uint16_t stream_id, uint8_t version,
                                                     uint8_t current, uint8_t number, uint8_t last_number,
                                                     uint16_t network_id, std::vector<Service> entries, uint32_t crc)
    : SiSectionOf(length, version, current, number, last_number, crc),
      transport_stream_id(stream_id),
      original_network_id(network_id),
      services(std::move(entries)) {}

void ServiceDescriptionSection::Syntax(Pass& s) {
  // Two comparisons and not a range, since 0x43 to 0x45 lie between the two ids and must fail.
  s.Require(
      table_id == TABLE_ID_service_description_section_actual || table_id == TABLE_ID_service_description_section_other,
      "table_id == TABLE_ID_service_description_section_actual || "
      "table_id == TABLE_ID_service_description_section_other(false) == true");
  SiLength(s);
  LongHeader(s, FIELD(transport_stream_id));
  s.Bits(16, FIELD(original_network_id));
  s.Reserved(8);
  // The item name gives each service the same scope that VisitService opens for one alone.
  s.List(FIELD(services), kToEnd, {.item = "service"}, [&](Service& service) { ServiceSyntax(s, service); });
}

// Fills the caller's `service` and leaves `services` alone, hence const. The table_id must be set
// beforehand, as nothing checks it on this path.
Result ServiceDescriptionSection::ReadService(BitstreamContext& context, Service& service) const {
  return RunElement(Pass::kRead, context, log_sources::kMpeg2sSections, nullptr,
                    [&](Pass& s) { ServiceSyntax(s, service); });
}

Result ServiceDescriptionSection::VisitService(BitstreamContext& context, Service& service) const {
  return RunElement(Pass::kVisit, context, log_sources::kMpeg2sSections, "service",
                    [&](Pass& s) { ServiceSyntax(s, service); });
}

// Five bytes precede the descriptors: 16 bits of id, 6 + 1 + 1 bits, then 3 + 1 + 12. For example,
// 0x800C in the last two gives running_status 4, free_CA_mode 0 and 12 bytes of descriptors.
void ServiceDescriptionSection::ServiceSyntax(Pass& s, Service& service) const {
  s.Bits(16, FIELD(service.service_id));
  s.Reserved(6);
  s.Bits(1, FIELD(service.EIT_schedule_flag));
  s.Bits(1, FIELD(service.EIT_present_following_flag));
  s.Bits(3, FIELD(service.running_status));
  s.Bits(1, FIELD(service.free_CA_mode));
  // The names are spelled out because text output uses the prefix "s.", while the parameter here
  // is called `service`.
  EntryDescriptors(s, "s.descriptors_length", service.descriptors_length, "s.descriptors", service.descriptors);
}

EventInformationSection::EventInformationSection(uint16_t service, uint8_t version, uint8_t current, uint8_t number,
                                                 uint8_t last_number, uint16_t stream_id, uint16_t network_id,
                                                 uint8_t segment_last_number, uint8_t last_table,
                                                 std::vector<Event> entries)
    : EventInformationSection(0, service, version, current, number, last_number, stream_id, network_id,
                              segment_last_number, last_table, std::move(entries), 0) {}

// The stream and network ids follow the numbering, as they do in the section, and not the service
// id. Exchanging these two, or the two uint8_t after them, still compiles.
EventInformationSection::EventInformationSection(uint16_t length, uint16_t service, uint8_t version, uint8_t current,
                                                 uint8_t number, uint8_t last_number, uint16_t stream_id,
                                                 uint16_t network_id, uint8_t segment_last_number, uint8_t last_table,
                                                 std::vector<Event> entries, uint32_t crc)
    : SiSectionOf(length, version, current, number, last_number, crc),
      service_id(service),
      transport_stream_id(stream_id),
      original_network_id(network_id),
      segment_last_section_number(segment_last_number),
      last_table_id(last_table),
      events(std::move(entries)) {}

void EventInformationSection::Syntax(Pass& s) {
  // Sixteen schedule tables for other streams end the range: 0x60 + 0xf is 0x6F.
  s.RequireRange(FIELD(table_id), FIELD(TABLE_ID_event_information_section_actual_pf),
                 FIELD(TABLE_ID_event_information_section_other_sched + 0xf));
  SiLength(s);
  LongHeader(s, FIELD(service_id));
  s.Bits(16, FIELD(transport_stream_id));
  s.Bits(16, FIELD(original_network_id));
  s.Bits(8, FIELD(segment_last_section_number));
  s.Bits(8, FIELD(last_table_id));
  s.List(FIELD(events), kToEnd, {.item = "event"}, [&](Event& e) { EventSyntax(s, e); });
}

// As with ReadService, the event goes to the caller and not into `events`, and table_id has to be
// set already.
Result EventInformationSection::ReadEvent(BitstreamContext& context, Event& event) const {
  return RunElement(Pass::kRead, context, log_sources::kMpeg2sSections, nullptr,
                    [&](Pass& s) { EventSyntax(s, event); });
}

Result EventInformationSection::VisitEvent(BitstreamContext& context, Event& event) const {
  return RunElement(Pass::kVisit, context, log_sources::kMpeg2sSections, "event",
                    [&](Pass& s) { EventSyntax(s, event); });
}

// Twelve bytes precede the descriptors: 16 + 40 + 24 bits, then 3 + 1 + 12.
void EventInformationSection::EventSyntax(Pass& s, Event& e) const {
  s.Bits(16, FIELD(e.event_id));
  // The upper 16 bits are the day, the lower 24 the time: 0xEA60183000 is day 60000 at 18:30:00.
  s.Bits(kUtcTimeBits, FIELD(e.start_time));
  // 0x013000 is one hour and thirty minutes, not a number of seconds.
  s.Bits(24, FIELD(e.duration));
  s.Bits(3, FIELD(e.running_status));
  s.Bits(1, FIELD(e.free_CA_mode));
  EntryDescriptors(s, FIELD(e.descriptors_length), FIELD(e.descriptors));
}

// A new member goes unnoticed until it is named here. The events themselves compare in full,
// descriptors_length included.
bool EventInformationSection::operator==(const EventInformationSection& other) const {
  return Section::operator==(other) && service_id == other.service_id &&
         transport_stream_id == other.transport_stream_id && original_network_id == other.original_network_id &&
         events == other.events;
}

void RunningStatusSection::Syntax(Pass& s) {
  s.RequireEq(FIELD(table_id), FIELD(TABLE_ID_running_status_section));
  // Requires the indicator to be 0 for this table. No LongHeader follows, as an RST has no version
  // or section numbers, and it ends without a CRC.
  SiLength(s);
  // An entry is four ids of 16 bits and one byte of 5 + 3 bits, 9 bytes in all, so a
  // section_length of 27 gives 3 entries. kSize has to change along with these fields.
  s.List(FIELD(running_status_loop), Fitting(RunningStatusEntry::kSize), {.item = "running_status_entry"},
         [&](RunningStatusEntry& e) {
           s.Bits(16, FIELD(e.transport_stream_id));
           s.Bits(16, FIELD(e.original_network_id));
           s.Bits(16, FIELD(e.service_id));
           s.Bits(16, FIELD(e.event_id));
           s.Reserved(5);
           s.Bits(3, FIELD(e.running_status));
         });
}

}  // namespace bitstream
