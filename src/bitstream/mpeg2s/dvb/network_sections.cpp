#include "bitstream/mpeg2s/dvb/network_sections.h"

namespace bitstream {

void TransportStreamEntry::Identifiers(Pass& s) {
  s.Bits(16, FIELD(transport_stream_id));
  s.Bits(16, FIELD(original_network_id));
  s.Reserved(4);
}

NetworkInformationSection::NetworkInformationSection(uint16_t network, uint8_t version, uint8_t current, uint8_t number,
                                                     uint8_t last_number, DescriptorList loop,
                                                     std::vector<Entry> entries)
    : NetworkInformationSection(0, network, version, current, number, last_number, 0, std::move(loop), 0,
                                std::move(entries), 0) {}

NetworkInformationSection::NetworkInformationSection(uint16_t length, uint16_t network, uint8_t version,
                                                     uint8_t current, uint8_t number, uint8_t last_number,
                                                     uint16_t loop_length, DescriptorList loop, uint16_t entries_length,
                                                     std::vector<Entry> entries, uint32_t crc)
    : SiSectionOf(length, version, current, number, last_number, crc),
      network_id(network),
      network_descriptors_length(loop_length),
      transport_stream_loop_length(entries_length),
      descriptors(std::move(loop)),
      elements(std::move(entries)) {}

void NetworkInformationSection::Syntax(Pass& s) {
  s.RequireRange(FIELD(table_id), "TABLE_ID_network_information_section_actual_network",
                 TABLE_ID_network_information_section_actual, "TABLE_ID_network_information_section_other_network",
                 TABLE_ID_network_information_section_other);
  SiLength(s);
  LongHeader(s, FIELD(network_id));
  s.Reserved(4);
  DescriptorLoop(s, 12, FIELD(network_descriptors_length), "network_descriptors", descriptors, table_id);
  s.Reserved(4);
  s.Bits(12, FIELD(transport_stream_loop_length));
  if (s.reading()) return Elements(s);
  const Pass::Region loop = s.Within(12, FIELD(transport_stream_loop_length));
  Elements(s);
}

void NetworkInformationSection::Elements(Pass& s) {
  s.List(FIELD(elements), kToEnd, {.item = "entry"}, [&](Entry& e) {
    e.Identifiers(s);
    EntryDescriptors(s, FIELD(e.transport_descriptors_length), FIELD(e.descriptors), "transport_descriptors");
  });
}

BouquetAssociationSection::BouquetAssociationSection(uint8_t version, uint8_t current, uint8_t number,
                                                     uint8_t last_number, uint16_t bouquet, DescriptorList loop,
                                                     std::vector<Transport> entries)
    : BouquetAssociationSection(0, version, current, number, last_number, bouquet, 0, std::move(loop), 0,
                                std::move(entries), 0) {}

BouquetAssociationSection::BouquetAssociationSection(uint16_t length, uint8_t version, uint8_t current, uint8_t number,
                                                     uint8_t last_number, uint16_t bouquet, uint16_t loop_length,
                                                     DescriptorList loop, uint16_t entries_length,
                                                     std::vector<Transport> entries, uint32_t crc)
    : SiSectionOf(length, version, current, number, last_number, crc),
      bouquet_id(bouquet),
      bouquet_descriptors_length(loop_length),
      descriptors(std::move(loop)),
      transport_stream_loop_length(entries_length),
      transports(std::move(entries)) {}

void BouquetAssociationSection::Syntax(Pass& s) {
  s.RequireEq(FIELD(table_id), FIELD(TABLE_ID_bouquet_association_section));
  SiLength(s);
  s.RequireLe(FIELD(section_length), "1021", kMaxPsiSectionLength);
  LongHeader(s, FIELD(bouquet_id));
  s.Reserved(4);
  DescriptorLoop(s, 12, FIELD(bouquet_descriptors_length), FIELD(descriptors), table_id);
  s.Reserved(4);
  const Pass::Region loop = s.Length(12, FIELD(transport_stream_loop_length));
  s.List(FIELD(transports), kToEnd, {.item = "transport"}, [&](Transport& t) { TransportSyntax(s, t); });
}

Result BouquetAssociationSection::ReadTransport(BitstreamContext& context, Transport& transport) const {
  return RunElement(Pass::kRead, context, log_sources::kMpeg2sSections, nullptr,
                    [&](Pass& s) { TransportSyntax(s, transport); });
}

void BouquetAssociationSection::TransportSyntax(Pass& s, Transport& t) const {
  t.Identifiers(s);
  EntryDescriptors(s, FIELD(t.transport_descriptors_length), FIELD(t.descriptors));
}

bool BouquetAssociationSection::operator==(const BouquetAssociationSection& other) const {
  return Section::operator==(other) && bouquet_id == other.bouquet_id && descriptors == other.descriptors &&
         transports == other.transports;
}

}  // namespace bitstream
