#include "bitstream/mpeg2s/dvb/partial_stream_sections.h"

namespace bitstream {

void DiscontinuityInformationSection::Syntax(Pass& s) {
  s.RequireEq(FIELD(table_id), FIELD(TABLE_ID_discontinuity_information_section));
  SiLength(s);
  s.Bits(1, FIELD(transition_flag));
  s.Reserved(7);
}

SelectionInformationSection::SelectionInformationSection(uint8_t version, uint8_t current, uint8_t number,
                                                         uint8_t last_number, DescriptorList loop,
                                                         std::vector<Service> entries, uint32_t crc)
    : SiSectionOf(0, version, current, number, last_number, crc),
      descriptors(std::move(loop)),
      services(std::move(entries)) {}

void SelectionInformationSection::Syntax(Pass& s) {
  s.RequireEq(FIELD(table_id), FIELD(TABLE_ID_selection_information_section));
  SiLength(s);
  s.Reserved(18);
  CheckedNumbering(s);
  s.Reserved(4);
  DescriptorLoop(s, 12, FIELD(transmission_info_descriptors_length), FIELD(descriptors), table_id);
  s.List(FIELD(services), kToEnd, {.item = "service"}, [&](Service& service) { ServiceSyntax(s, service); });
}

Result SelectionInformationSection::ReadService(BitstreamContext& context, Service& service) const {
  return RunElement(Pass::kRead, context, log_sources::kMpeg2sSections, nullptr,
                    [&](Pass& s) { ServiceSyntax(s, service); });
}

Result SelectionInformationSection::VisitService(BitstreamContext& context, Service& service) const {
  return RunElement(Pass::kVisit, context, log_sources::kMpeg2sSections, "service",
                    [&](Pass& s) { ServiceSyntax(s, service); });
}

void SelectionInformationSection::ServiceSyntax(Pass& s, Service& service) const {
  s.Bits(16, FIELD(service.service_id));
  s.Reserved(1);
  s.Bits(3, FIELD(service.running_status));
  EntryDescriptors(s, "s.service_descriptors_length", service.service_descriptors_length, "s.descriptors",
                   service.descriptors);
}

}  // namespace bitstream
