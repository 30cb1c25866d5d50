#include "bitstream/dsmcc/sections.h"

#include <algorithm>
#include <tuple>

#include "bitstream/common/log_sources.h"
#include "bitstream/dsmcc/download_messages.h"

namespace bitstream {
namespace {

constexpr unsigned kChecksumSize = 4;
/// table_id_extension to last_section_number.
constexpr unsigned kLongHeaderBytes = 5;

bool IsDownloadData(const DsmccMessage& message) {
  return message.message_id == MESSAGE_ID_download_data_block || message.message_id == MESSAGE_ID_download_data_request;
}

/// Fails the pass if there is none.
bool Message(Pass& s, Shared<DsmccMessage>& message) {
  if (!s.ok()) return false;
  const NodeGuard node = s.Node("");
  if (s.Object(message, ReadDsmccMessage)) return true;
  s.Require(false, "(bool)message(%s) == true", "false");
  s.Fail(kBadData);
  return false;
}

}  // namespace

DsmccSection::DsmccSection(uint8_t id, uint16_t length, uint8_t syntax_indicator, uint8_t current, uint8_t number,
                           uint8_t last_number, uint8_t private_flag, uint32_t crc)
    : Section(id, syntax_indicator, length, 0, current, number, last_number, crc), private_indicator(private_flag) {}

bool DsmccSection::operator==(const DsmccSection& other) const {
  const auto fields = [](const DsmccSection& s) {
    return std::tie(s.private_indicator, s.version_number, s.current_next_indicator, s.section_number,
                    s.last_section_number);
  };
  return Section::operator==(other) && fields(*this) == fields(other);
}

void DsmccSection::Start(Pass& s, const char* id_name, uint8_t id, unsigned minimum) {
  s.LogAs(log_sources::kDsmccSections);
  s.RequireEq(FIELD(table_id), id_name, id);
  s.Bits(1, FIELD(private_indicator));
  s.RequireNe(FIELD(section_syntax_indicator), FIELD(private_indicator));
  s.Reserved(2);
  s.Bits(12, FIELD(section_length));
  RequireLength(s, minimum);
  // Like a CRC, the checksum is no part of the payload.
  if (s.reading() && s.ok() && !HasCrc()) s.context().end -= kChecksumSize;
}

void DsmccSection::RequireLength(Pass& s, unsigned minimum) { s.RequireGe(FIELD(section_length), "N", minimum); }

void DsmccSection::Finish(Pass& s) const {
  if (!HasCrc()) s.Fail(kNotImplemented);
}

void NumberedDsmccSection::LongHeader(Pass& s, const char* id_name, uint8_t id) {
  Start(s, id_name, id, kLongHeaderBytes + kChecksumSize);
  s.Bits(16, FIELD(table_id_extension));
  s.Reserved(2);
  Numbering(s);
}

void NumberedDsmccSection::RequireSingle(Pass& s) const {
  s.RequireEq(FIELD(current_next_indicator), FIELD(1));
  s.RequireEq(FIELD(section_number), FIELD(0));
  s.RequireEq(FIELD(last_section_number), FIELD(0));
}

void DsmccSectionContainingMpeData::Syntax(Pass& s) {
  LongHeader(s, "TABLE_ID_ISO_IEC_13818_6_DSM_CC_section_containing_multi_protocol_encapsulated_data", kTag);
  s.RequireEq(FIELD(version_number), FIELD(0));
  RequireSingle(s);
  s.Rest(FIELD(llcsnap));
  Finish(s);
}

void DsmccSectionContainingUnMessage::Syntax(Pass& s) {
  LongHeader(s, "TABLE_ID_ISO_IEC_13818_6_DSM_CC_section_containing_UN_messages_except_download_data_messages", kTag);
  RequireSingle(s);
  if (!Message(s, message)) return;
  s.Require(!IsDownloadData(*message), "!is_download_data_message(%s) == true", "false");
  s.RequireEq("transaction_id_lsb16", message->transaction_id & 0xFFFF, FIELD(table_id_extension));
  Finish(s);
}

void DsmccSectionContainingDownloadDataMessage::Syntax(Pass& s) {
  LongHeader(s, "TABLE_ID_ISO_IEC_13818_6_DSM_CC_section_containing_download_data_messages", kTag);
  s.RequireEq(FIELD(current_next_indicator), FIELD(1));
  if (!Message(s, message)) return;
  s.Require(IsDownloadData(*message), "is_download_data_message(%s) == true", "false");
  Finish(s);
}

void DsmccSectionContainingStreamDescriptors::RequireLength(Pass& s, unsigned minimum) {
  // The loop fills what the fixed part and the CRC leave; below them its length wraps. The bytes that remain are
  // those after the five bytes of the long header.
  const uint64_t descriptors_len = uint64_t{section_length} - minimum;
  const uint64_t remaining = section_length - std::min<uint64_t>(section_length, kLongHeaderBytes);
  s.RequireGe("bitstream_remaining_bytes(bs)", remaining, "descriptors_len", descriptors_len);
}

void DsmccSectionContainingStreamDescriptors::Syntax(Pass& s) {
  LongHeader(s, "TABLE_ID_ISO_IEC_13818_6_DSM_CC_section_containing_stream_descriptors", kTag);
  DescriptorLoop(s, FIELD(descriptors), kTag);
  Finish(s);
}

DatagramSection::DatagramSection(uint8_t syntax_indicator, uint8_t current, uint8_t number, uint8_t last_number,
                                 uint8_t private_flag, const std::array<uint8_t, 6>& mac, uint8_t payload_scrambling,
                                 uint8_t address_scrambling, uint8_t llc_snap, std::vector<uint8_t> data)
    : DatagramSection(0, syntax_indicator, current, number, last_number, private_flag, mac, payload_scrambling,
                      address_scrambling, llc_snap, std::move(data), 0) {}

DatagramSection::DatagramSection(uint16_t length, uint8_t syntax_indicator, uint8_t current, uint8_t number,
                                 uint8_t last_number, uint8_t private_flag, const std::array<uint8_t, 6>& mac,
                                 uint8_t payload_scrambling, uint8_t address_scrambling, uint8_t llc_snap,
                                 std::vector<uint8_t> data, uint32_t crc)
    : Concrete(kTag, length, syntax_indicator, current, number, last_number, private_flag, crc),
      MAC_address_6(mac[5]),
      MAC_address_5(mac[4]),
      payload_scrambling_control(payload_scrambling),
      address_scrambling_control(address_scrambling),
      LLC_SNAP_flag(llc_snap),
      MAC_address_4(mac[3]),
      MAC_address_3(mac[2]),
      MAC_address_2(mac[1]),
      MAC_address_1(mac[0]),
      datagram_data(std::move(data)) {}

void DatagramSection::Syntax(Pass& s) {
  Start(s, "TABLE_ID_ISO_IEC_13818_6_DSM_CC_section_containing_private_data", kTag, 9 + kChecksumSize);
  s.Bits(8, FIELD(MAC_address_6));
  s.Bits(8, FIELD(MAC_address_5));
  s.Reserved(2);
  s.Bits(2, FIELD(payload_scrambling_control));
  s.Bits(2, FIELD(address_scrambling_control));
  s.Bits(1, FIELD(LLC_SNAP_flag));
  s.Bits(1, FIELD(current_next_indicator));
  s.RequireEq(FIELD(current_next_indicator), FIELD(1));
  s.Bits(8, FIELD(section_number));
  s.Bits(8, FIELD(last_section_number));
  s.Bits(8, FIELD(MAC_address_4));
  s.Bits(8, FIELD(MAC_address_3));
  s.Bits(8, FIELD(MAC_address_2));
  s.Bits(8, FIELD(MAC_address_1));
  s.Rest(FIELD(datagram_data));
  Finish(s);
}

bool DatagramSection::operator==(const DatagramSection& other) const {
  const auto fields = [](const DatagramSection& s) {
    return std::tie(s.MAC_address_1, s.MAC_address_2, s.MAC_address_3, s.MAC_address_4, s.MAC_address_5,
                    s.MAC_address_6, s.payload_scrambling_control, s.address_scrambling_control, s.LLC_SNAP_flag,
                    s.CRC_32, s.datagram_data);
  };
  return DsmccSection::operator==(other) && fields(*this) == fields(other);
}

}  // namespace bitstream
