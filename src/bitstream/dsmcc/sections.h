// The DSM-CC sections, table_id 0x3A to 0x3E. Those with a checksum in place of the CRC give `kNotImplemented`.
#pragma once

#include "bitstream/dsmcc/message.h"
#include "bitstream/mpeg2s/descriptors/descriptor.h"
#include "bitstream/mpeg2s/psi/section.h"

namespace bitstream {

/// What the value constructors take before the payload.
struct DsmccSectionHeader {
  uint8_t section_syntax_indicator = 1;
  uint8_t current_next_indicator{};
  uint8_t section_number{};
  uint8_t last_section_number{};
  uint8_t private_indicator{};
  uint16_t table_id_extension{};  ///< Not of a datagram.
  uint16_t section_length{};
  uint32_t CRC_32{};
};

struct DsmccSection : Section {
  uint8_t private_indicator{};

  bool operator==(const DsmccSection& other) const;

 protected:
  DsmccSection(uint8_t id, const DsmccSectionHeader& header);
  /// private_indicator and section_length, which must be at least `minimum`.
  void Start(Pass& s, const char* id_name, uint8_t id, unsigned minimum);
  void Finish(Pass& s) const;
};

/// All but the datagram.
struct NumberedDsmccSection : DsmccSection {
  uint16_t table_id_extension{};

  bool operator==(const NumberedDsmccSection&) const = default;

 protected:
  NumberedDsmccSection(uint8_t id, const DsmccSectionHeader& header)
      : DsmccSection(id, header), table_id_extension(header.table_id_extension) {}
  void LongHeader(Pass& s, const char* id_name, uint8_t id);
  void RequireSingle(Pass& s) const;
};

struct DsmccSectionContainingMpeData : Concrete<DsmccSectionContainingMpeData, NumberedDsmccSection> {
  static constexpr uint8_t kTag = TABLE_ID_DSMCC_MPE_data_section;

  std::vector<uint8_t> llcsnap;

  explicit DsmccSectionContainingMpeData(const DsmccSectionHeader& header = {}, std::vector<uint8_t> payload = {})
      : Concrete(kTag, header), llcsnap(std::move(payload)) {}
  void Syntax(Pass& s) override;
  bool operator==(const DsmccSectionContainingMpeData&) const = default;
};

struct DsmccSectionContainingUnMessage : Concrete<DsmccSectionContainingUnMessage, NumberedDsmccSection> {
  static constexpr uint8_t kTag = TABLE_ID_DSMCC_UN_message_section;

  Shared<DsmccMessage> message;

  explicit DsmccSectionContainingUnMessage(const DsmccSectionHeader& header = {}, Shared<DsmccMessage> payload = {})
      : Concrete(kTag, header), message(std::move(payload)) {}
  void Syntax(Pass& s) override;
  bool operator==(const DsmccSectionContainingUnMessage&) const = default;
};

struct DsmccSectionContainingDownloadDataMessage
    : Concrete<DsmccSectionContainingDownloadDataMessage, NumberedDsmccSection> {
  static constexpr uint8_t kTag = TABLE_ID_DSMCC_download_data_section;

  Shared<DsmccMessage> message;

  explicit DsmccSectionContainingDownloadDataMessage(const DsmccSectionHeader& header = {},
                                                     Shared<DsmccMessage> payload = {})
      : Concrete(kTag, header), message(std::move(payload)) {}
  void Syntax(Pass& s) override;
  bool operator==(const DsmccSectionContainingDownloadDataMessage&) const = default;
};

struct DsmccSectionContainingStreamDescriptors
    : Concrete<DsmccSectionContainingStreamDescriptors, NumberedDsmccSection> {
  static constexpr uint8_t kTag = TABLE_ID_DSMCC_stream_descriptors_section;

  DescriptorList descriptors;

  explicit DsmccSectionContainingStreamDescriptors(const DsmccSectionHeader& header = {}, DescriptorList payload = {})
      : Concrete(kTag, header), descriptors(std::move(payload)) {}
  void Syntax(Pass& s) override;
  bool operator==(const DsmccSectionContainingStreamDescriptors&) const = default;
};

/// Multiprotocol encapsulation, EN 301 192.
struct DatagramSection : Concrete<DatagramSection, DsmccSection> {
  static constexpr uint8_t kTag = TABLE_ID_datagram_section;

  uint8_t MAC_address_6{};
  uint8_t MAC_address_5{};
  uint8_t payload_scrambling_control{};
  uint8_t address_scrambling_control{};
  uint8_t LLC_SNAP_flag{};
  uint8_t MAC_address_4{};
  uint8_t MAC_address_3{};
  uint8_t MAC_address_2{};
  uint8_t MAC_address_1{};
  std::vector<uint8_t> datagram_data;

  DatagramSection() : Concrete(kTag, DsmccSectionHeader()) {}
  /// `mac` starts with MAC_address_1.
  DatagramSection(const DsmccSectionHeader& header, const std::array<uint8_t, 6>& mac, uint8_t payload_scrambling,
                  uint8_t address_scrambling, uint8_t llc_snap, std::vector<uint8_t> data);
  void Syntax(Pass& s) override;
  /// Compares CRC_32 in the short form too.
  bool operator==(const DatagramSection& other) const;
};

}  // namespace bitstream
