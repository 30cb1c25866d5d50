// The DSM-CC sections, table_id 0x3A to 0x3E. Those with a checksum in place of the CRC give `kNotImplemented`.
#pragma once

#include "bitstream/dsmcc/message.h"
#include "bitstream/mpeg2s/descriptors/descriptor.h"
#include "bitstream/mpeg2s/psi/section.h"

namespace bitstream {

// Beside the default constructor, which makes a section to be read, each class has two that take its fields in the
// order of the wire: the short one leaves section_length and CRC_32 0, for Measure and Write to set; the long one
// takes them first and last.

struct DsmccSection : Section {
  uint8_t private_indicator{};

  bool operator==(const DsmccSection& other) const;

 protected:
  DsmccSection(uint8_t id, uint16_t length, uint8_t syntax_indicator, uint8_t current, uint8_t number,
               uint8_t last_number, uint8_t private_flag, uint32_t crc);
  /// private_indicator and section_length, which must be at least `minimum`.
  void Start(Pass& s, const char* id_name, uint8_t id, unsigned minimum);
  void Finish(Pass& s) const;

 private:
  /// Read: section_length, just read, must leave room for the `minimum` bytes of the fixed part and the CRC.
  virtual void RequireLength(Pass& s, unsigned minimum);
};

/// All but the datagram.
struct NumberedDsmccSection : DsmccSection {
  uint16_t table_id_extension{};

  bool operator==(const NumberedDsmccSection&) const = default;

 protected:
  NumberedDsmccSection(uint8_t id, uint16_t length, uint8_t syntax_indicator, uint8_t current, uint8_t number,
                       uint8_t last_number, uint8_t private_flag, uint16_t extension, uint32_t crc)
      : DsmccSection(id, length, syntax_indicator, current, number, last_number, private_flag, crc),
        table_id_extension(extension) {}
  void LongHeader(Pass& s, const char* id_name, uint8_t id);
  void RequireSingle(Pass& s) const;
};

/// The constructors of a numbered DSM-CC section whose payload is a `Payload` named `name`.
#define VELUNDA_DSMCC_SECTION_CONSTRUCTORS(Class, Payload, name)                                                    \
  Class() : Class(0, 1, 0, 0, 0, 0, 0, {}, 0) {}                                                                    \
  Class(uint8_t syntax_indicator, uint8_t current, uint8_t number, uint8_t last_number, uint8_t private_flag,       \
        uint16_t extension, Payload payload)                                                                        \
      : Class(0, syntax_indicator, current, number, last_number, private_flag, extension, std::move(payload), 0) {} \
  Class(uint16_t length, uint8_t syntax_indicator, uint8_t current, uint8_t number, uint8_t last_number,            \
        uint8_t private_flag, uint16_t extension, Payload payload, uint32_t crc)                                    \
      : Concrete(kTag, length, syntax_indicator, current, number, last_number, private_flag, extension, crc),       \
        name(std::move(payload)) {}

struct DsmccSectionContainingMpeData : Concrete<DsmccSectionContainingMpeData, NumberedDsmccSection> {
  static constexpr uint8_t kTag = TABLE_ID_DSMCC_MPE_data_section;

  std::vector<uint8_t> llcsnap;

  VELUNDA_DSMCC_SECTION_CONSTRUCTORS(DsmccSectionContainingMpeData, std::vector<uint8_t>, llcsnap)
  void Syntax(Pass& s) override;
  bool operator==(const DsmccSectionContainingMpeData&) const = default;
};

struct DsmccSectionContainingUnMessage : Concrete<DsmccSectionContainingUnMessage, NumberedDsmccSection> {
  static constexpr uint8_t kTag = TABLE_ID_DSMCC_UN_message_section;

  Shared<DsmccMessage> message;

  VELUNDA_DSMCC_SECTION_CONSTRUCTORS(DsmccSectionContainingUnMessage, Shared<DsmccMessage>, message)
  void Syntax(Pass& s) override;
  bool operator==(const DsmccSectionContainingUnMessage&) const = default;
};

struct DsmccSectionContainingDownloadDataMessage
    : Concrete<DsmccSectionContainingDownloadDataMessage, NumberedDsmccSection> {
  static constexpr uint8_t kTag = TABLE_ID_DSMCC_download_data_section;

  Shared<DsmccMessage> message;

  VELUNDA_DSMCC_SECTION_CONSTRUCTORS(DsmccSectionContainingDownloadDataMessage, Shared<DsmccMessage>, message)
  void Syntax(Pass& s) override;
  bool operator==(const DsmccSectionContainingDownloadDataMessage&) const = default;
};

struct DsmccSectionContainingStreamDescriptors
    : Concrete<DsmccSectionContainingStreamDescriptors, NumberedDsmccSection> {
  static constexpr uint8_t kTag = TABLE_ID_DSMCC_stream_descriptors_section;

  DescriptorList descriptors;

  VELUNDA_DSMCC_SECTION_CONSTRUCTORS(DsmccSectionContainingStreamDescriptors, DescriptorList, descriptors)
  void Syntax(Pass& s) override;
  bool operator==(const DsmccSectionContainingStreamDescriptors&) const = default;

 private:
  /// In the words of the descriptor loop that a shorter section would give a negative length.
  void RequireLength(Pass& s, unsigned minimum) override;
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

  DatagramSection() : DatagramSection(0, 1, 0, 0, 0, 0, {}, 0, 0, 0, {}, 0) {}
  /// `mac` starts with MAC_address_1.
  DatagramSection(uint8_t syntax_indicator, uint8_t current, uint8_t number, uint8_t last_number, uint8_t private_flag,
                  const std::array<uint8_t, 6>& mac, uint8_t payload_scrambling, uint8_t address_scrambling,
                  uint8_t llc_snap, std::vector<uint8_t> data);
  DatagramSection(uint16_t length, uint8_t syntax_indicator, uint8_t current, uint8_t number, uint8_t last_number,
                  uint8_t private_flag, const std::array<uint8_t, 6>& mac, uint8_t payload_scrambling,
                  uint8_t address_scrambling, uint8_t llc_snap, std::vector<uint8_t> data, uint32_t crc);
  void Syntax(Pass& s) override;
  /// Compares CRC_32 in the short form too.
  bool operator==(const DatagramSection& other) const;
};

#undef VELUNDA_DSMCC_SECTION_CONSTRUCTORS

}  // namespace bitstream
