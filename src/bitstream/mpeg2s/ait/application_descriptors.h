// The descriptors that say what an application is and how it is presented and stored (ETSI TS 102 809, 5.3.5).
#pragma once

#include "bitstream/mpeg2s/ait/application_identity.h"
#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

// The main descriptor of an application: the profiles it needs, whether it is bound to the
// service, how visible it is and how it ranks against others.
struct ApplicationDescriptor
    : DescriptorOf<ApplicationDescriptor, TAG_application_descriptor, AbstractApplicationDescriptor> {
  // Counts bytes, not entries: two profiles give 10.
  uint8_t application_profiles_length{};
  std::vector<ApplicationProfile> application_profiles;
  uint8_t service_bound_flag{};
  uint8_t visibility{};
  uint8_t application_priority{};
  // One label per byte, up to the end of the descriptor. Each refers to the
  // `TransportProtocolDescriptor` with the same label.
  std::vector<uint8_t> transport_protocol_label;

  ApplicationDescriptor() = default;
  // Takes both lengths as given and does not compare them with the lists.
  // `application_profiles_length` takes part in equality, so a value that disagrees with the list
  // makes the object differ from a parsed one.
  ApplicationDescriptor(uint8_t length, uint8_t profiles_length, std::vector<ApplicationProfile> profiles,
                        uint8_t service_bound, uint8_t visible, uint8_t priority, std::vector<uint8_t> labels);

  void Syntax(Pass& s) override;
  bool operator==(const ApplicationDescriptor&) const = default;
};

// Names of the application, each with its own language. The entries vary in size and have no
// count; they follow one another to the end of the descriptor.
struct ApplicationNameDescriptor
    : DescriptorOf<ApplicationNameDescriptor, TAG_application_name_descriptor, AbstractApplicationDescriptor> {
  struct ApplicationName {
    // Three 8-bit characters in the low 24 bits, the first one highest: "eng" is 0x656E67.
    uint32_t ISO_639_language_code{};
    // Bytes of the coded name, not characters; 8 bits allow 255 at most.
    uint8_t application_name_length{};
    std::vector<uint8_t> application_name{};  ///< DVB text.
    bool operator==(const ApplicationName&) const = default;
  };

  std::vector<ApplicationName> application_names;

  ApplicationNameDescriptor() = default;
  ApplicationNameDescriptor(uint8_t length, std::vector<ApplicationName> names)
      : DescriptorOf(length), application_names(std::move(names)) {}

  void Syntax(Pass& s) override;
  bool operator==(const ApplicationNameDescriptor&) const = default;
};

// Where the icons of the application lie, and a 16-bit set of flags for the sizes and shapes that
// exist.
struct ApplicationIconsDescriptor
    : DescriptorOf<ApplicationIconsDescriptor, TAG_application_icons_descriptor, AbstractApplicationDescriptor> {
  uint8_t icon_locator_length{};
  std::vector<uint8_t> icon_locator;
  uint16_t icon_flags{};
  std::vector<uint8_t> reserved_bytes;  ///< Kept as read, but written as ones.

  void Syntax(Pass& s) override;
  bool operator==(const ApplicationIconsDescriptor&) const = default;
};

// Whether and how a receiver may keep the application in storage, and which version of it this is.
struct ApplicationStorageDescriptor
    : DescriptorOf<ApplicationStorageDescriptor, TAG_application_storage_descriptor, AbstractApplicationDescriptor> {
  uint8_t storage_property{};
  uint8_t not_launchable_from_broadcast{};
  uint8_t launchable_completely_from_cache{};
  uint8_t is_launchable_from_older_version{};
  // Coded in 31 bits, so 0x7FFFFFFF is the largest value that fits.
  uint32_t version{};
  uint8_t priority{};

  void Syntax(Pass& s) override;
  bool operator==(const ApplicationStorageDescriptor&) const = default;
};

struct ApplicationUsageDescriptor
    : DescriptorOf<ApplicationUsageDescriptor, TAG_application_usage_descriptor, AbstractApplicationDescriptor> {
  uint8_t usage_type{};

  ApplicationUsageDescriptor() = default;
  ApplicationUsageDescriptor(uint8_t length, uint8_t usage) : DescriptorOf(length), usage_type(usage) {}

  void Syntax(Pass& s) override;
  bool operator==(const ApplicationUsageDescriptor&) const = default;
};

// What the application can cope with on screen: running unseen, a changed configuration, or video
// that something else controls.
struct GraphicsConstraintsDescriptor
    : DescriptorOf<GraphicsConstraintsDescriptor, TAG_graphics_constraints_descriptor, AbstractApplicationDescriptor> {
  uint8_t can_run_without_visible_ui{};
  uint8_t handles_configuration_changed{};
  uint8_t handles_externally_controlled_video{};
  // Graphics configurations, one byte each, up to the end of the descriptor.
  std::vector<uint8_t> graphics_configuration;

  void Syntax(Pass& s) override;
  bool operator==(const GraphicsConstraintsDescriptor&) const = default;
};

}  // namespace bitstream
