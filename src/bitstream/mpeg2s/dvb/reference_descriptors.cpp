/*
 * Lays out on the wire the descriptors that point from one service to others. Each Syntax method
 * names its fields in wire order and serves both reading and visiting, so moving a statement
 * changes the format. Selector fields come before the members they govern, because the conditions
 * test values that the same pass has just handled. The static Read and Visit functions run the
 * Syntax of a single element through RunElement.
 */
#include "bitstream/mpeg2s/dvb/reference_descriptors.h"

namespace bitstream {
namespace {

void ServiceTriplet(Pass& s, auto& record) {
  s.Bits(16, FIELD(record.original_network_id));
  s.Bits(16, FIELD(record.transport_stream_id));
  s.Bits(16, FIELD(record.service_id));
}

}  // namespace

void NvodReferenceDescriptor::Syntax(Pass& s) {
  // An entry is three 16-bit fields, the 6 bytes of kSize. ServiceTriplet does not fit here,
  // because this loop puts transport_stream_id before original_network_id.
  s.List(FIELD(services), Fitting(Service::kSize), {.item = "service"}, [&](Service& service) {
    s.Bits(16, FIELD(service.transport_stream_id));
    s.Bits(16, FIELD(service.original_network_id));
    s.Bits(16, FIELD(service.service_id));
  });
}

void TimeShiftedServiceDescriptor::Syntax(Pass& s) { s.Bits(16, FIELD(reference_service_id)); }

void TimeShiftedEventDescriptor::Syntax(Pass& s) {
  s.Bits(16, FIELD(reference_service_id));
  s.Bits(16, FIELD(reference_event_id));
}

void MosaicDescriptor::Cell::Syntax(Pass& s) {
  s.Bits(6, FIELD(logical_cell_id));
  s.Reserved(7);
  s.Bits(3, FIELD(logical_cell_presentation_info));
  // The length is in bytes, but each id fills one byte (2 reserved bits and 6 of value), so it is
  // also the number of ids.
  const Extent id_count = s.Count(8, FIELD(elementary_cell_field_length), elementary_cell_ids);
  s.List("elementary cell ids", elementary_cell_ids, id_count, [&](uint8_t& ec) {
    s.Reserved(2);
    s.Bits(6, FIELD(ec));
  });
  s.Bits(8, FIELD(cell_linkage_info));
  if (cell_linkage_info == kBouquet) s.Bits(16, FIELD(bouquet_id));
  // The range takes in kOtherMosaic, and an event needs its service first: linkage 4 adds 6 bytes
  // here and 2 for event_id, linkage 1 only the 2 of bouquet_id, linkage 0 nothing.
  if (cell_linkage_info >= kService && cell_linkage_info <= kEvent) ServiceTriplet(s, *this);
  if (cell_linkage_info == kEvent) s.Bits(16, FIELD(event_id));
}

Result MosaicDescriptor::ReadCell(BitstreamContext& context, Cell& cell) {
  return RunElement(Pass::kRead, context, log_sources::kMpeg2sDescriptors, nullptr, [&](Pass& s) { cell.Syntax(s); });
}

Result MosaicDescriptor::VisitCell(BitstreamContext& context, Cell& cell) {
  return RunElement(Pass::kVisit, context, log_sources::kMpeg2sDescriptors, "cell", [&](Pass& s) { cell.Syntax(s); });
}

void MosaicDescriptor::Syntax(Pass& s) {
  s.Bits(1, FIELD(mosaic_entry_point));
  s.Bits(3, FIELD(number_of_horizontal_elementary_cells));
  s.Reserved(1);
  s.Bits(3, FIELD(number_of_vertical_elementary_cells));
  // Cells vary in size, so their number cannot be worked out from the length.
  s.List(FIELD(cells), kToEnd, {.item = "cell"});
}

void AnnouncementSupportDescriptor::Announcement::Syntax(Pass& s) {
  s.Bits(4, FIELD(announcement_type));
  s.Reserved(1);
  s.Bits(3, FIELD(reference_type));
  // Types 1 to 3 take 8 bytes in all (1 + 6 + 1); type 0 and types 4 to 7 end after the first
  // byte.
  if (reference_type >= kSeparateAudio && reference_type <= kOtherTransportStream) {
    ServiceTriplet(s, *this);
    s.Bits(8, FIELD(component_tag));
  }
}

Result AnnouncementSupportDescriptor::ReadAnnouncement(BitstreamContext& context, Announcement& announcement) {
  return RunElement(Pass::kRead, context, log_sources::kMpeg2sDescriptors, nullptr,
                    [&](Pass& s) { announcement.Syntax(s); });
}

void AnnouncementSupportDescriptor::Syntax(Pass& s) {
  s.Bits(16, FIELD(announcement_support_indicator));
  s.List(FIELD(announcements), kToEnd, {.item = "announcement"});
}

}  // namespace bitstream
