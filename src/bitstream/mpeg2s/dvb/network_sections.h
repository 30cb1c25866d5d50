// The network information and bouquet association sections (EN 300 468, 5.2.1 and 5.2.2).
// Twin, for the NIT, of spl/ts/si_tables.h: that one reads what the guide needs, this one the whole syntax to print
// and write.
#pragma once

#include "bitstream/mpeg2s/dvb/si_section.h"

namespace bitstream {

/// One transport stream of a network or a bouquet.
struct TransportStreamEntry {
  uint16_t transport_stream_id{};
  uint16_t original_network_id{};
  uint16_t transport_descriptors_length{};
  DescriptorList descriptors;

  /// The fields before the descriptor loop's length.
  void Identifiers(Pass& s);
  bool operator==(const TransportStreamEntry&) const = default;
};

/// The NIT of this network (table_id 0x40) or of another (0x41).
struct NetworkInformationSection : SiSectionOf<NetworkInformationSection, TABLE_ID_network_information_section_actual> {
  using Entry = TransportStreamEntry;

  uint16_t network_id{};
  uint16_t network_descriptors_length{};
  uint16_t transport_stream_loop_length{};  ///< Read keeps it but takes entries up to the CRC.
  DescriptorList descriptors;
  std::vector<Entry> elements;

  NetworkInformationSection() = default;
  NetworkInformationSection(uint16_t network, uint8_t version, uint8_t current, uint8_t number, uint8_t last_number,
                            DescriptorList loop, std::vector<Entry> entries);
  NetworkInformationSection(uint16_t length, uint16_t network, uint8_t version, uint8_t current, uint8_t number,
                            uint8_t last_number, uint16_t loop_length, DescriptorList loop, uint16_t entries_length,
                            std::vector<Entry> entries, uint32_t crc);

  void Syntax(Pass& s) override;
  bool operator==(const NetworkInformationSection&) const = default;

 private:
  void Elements(Pass& s);
};

/// The BAT.
struct BouquetAssociationSection : SiSectionOf<BouquetAssociationSection, TABLE_ID_bouquet_association_section> {
  using Transport = TransportStreamEntry;

  uint16_t bouquet_id{};
  uint16_t bouquet_descriptors_length{};
  DescriptorList descriptors;
  uint16_t transport_stream_loop_length{};
  std::vector<Transport> transports;

  BouquetAssociationSection() = default;
  BouquetAssociationSection(uint8_t version, uint8_t current, uint8_t number, uint8_t last_number, uint16_t bouquet,
                            DescriptorList loop, std::vector<Transport> entries);
  BouquetAssociationSection(uint16_t length, uint8_t version, uint8_t current, uint8_t number, uint8_t last_number,
                            uint16_t bouquet, uint16_t loop_length, DescriptorList loop, uint16_t entries_length,
                            std::vector<Transport> entries, uint32_t crc);

  /// One transport stream from the cursor on, its descriptors scoped by this section's table_id.
  Result ReadTransport(BitstreamContext& context, Transport& transport) const;

  void Syntax(Pass& s) override;
  /// Leaves out the two loop lengths.
  bool operator==(const BouquetAssociationSection& other) const;

 private:
  void TransportSyntax(Pass& s, Transport& t) const;
};

}  // namespace bitstream
