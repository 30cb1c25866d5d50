// The descriptors of EN 300 468 for icons, messages and links.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

struct ImageIconDescriptor : DescriptorOf<ImageIconDescriptor, TAG_image_icon_descriptor, DvbExtensionDescriptor> {
  uint8_t descriptor_number{};
  uint8_t last_descriptor_number{};
  uint8_t icon_id{};
  uint8_t icon_transport_mode{};
  uint8_t position_flag{};
  uint8_t coordinate_system{};
  uint16_t icon_horizontal_origin{};
  uint16_t icon_vertical_origin{};
  uint8_t icon_type_length{};
  std::vector<uint8_t> icon_type;
  uint8_t url_length{};
  std::vector<uint8_t> url;
  uint8_t icon_data_length{};
  std::vector<uint8_t> icon_data;

  void Syntax(Pass& s) override;
  // Every member counts here, whatever position_flag and icon_transport_mode say, so an icon with
  // a leftover coordinate_system of 1 differs from one that holds 0 there.
  bool operator==(const ImageIconDescriptor&) const = default;
};

struct MessageDescriptor : DescriptorOf<MessageDescriptor, TAG_message_descriptor, DvbExtensionDescriptor> {
  uint8_t message_id{};
  // Three 8-bit characters in the low 24 bits, so "eng" is 0x656E67.
  uint32_t ISO_639_language_code{};
  std::vector<uint8_t> text;

  void Syntax(Pass& s) override;
  bool operator==(const MessageDescriptor&) const = default;
};

struct UriLinkageDescriptor : DescriptorOf<UriLinkageDescriptor, TAG_URI_linkage_descriptor, DvbExtensionDescriptor> {
  uint8_t uri_linkage_type{};
  // Kept beside the list it measures and compared along with it: two descriptors with the same uri
  // but a different uri_length are not equal.
  uint8_t uri_length{};
  std::vector<uint8_t> uri;
  uint16_t min_polling_interval{};
  std::vector<uint8_t> private_data_byte;

  void Syntax(Pass& s) override;
  bool operator==(const UriLinkageDescriptor&) const = default;
};

}  // namespace bitstream
