// The descriptors that tie an application to others: authorisation, delegation, plug-ins and providers
// (ETSI TS 102 809 and TS 102 727).
#pragma once

#include "bitstream/mpeg2s/ait/application_identity.h"
#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

/// Applications that may go on running although this table does not list them.
struct ExternalApplicationAuthorizationDescriptor
    : DescriptorOf<ExternalApplicationAuthorizationDescriptor, TAG_external_application_authorization_descriptor,
                   AbstractApplicationDescriptor> {
  // Seven bytes in the stream: the identifier and one byte of priority. A change to this layout
  // also has to change the size given to the list.
  struct Application {
    ApplicationIdentifier application_identifier{};
    uint8_t application_priority{};
    bool operator==(const Application&) const = default;
  };

  std::vector<Application> applications;

  void Syntax(Pass& s) override;
  bool operator==(const ExternalApplicationAuthorizationDescriptor&) const = default;
};

// A bare list of identifiers, six bytes each, with no priority as in the authorization list.
struct DelegatedApplicationDescriptor
    : DescriptorOf<DelegatedApplicationDescriptor, TAG_delegated_application_descriptor,
                   AbstractApplicationDescriptor> {
  std::vector<ApplicationIdentifier> application_identifiers;

  void Syntax(Pass& s) override;
  bool operator==(const DelegatedApplicationDescriptor&) const = default;
};

// The kind of application that a plug-in can run: one application type, and the profiles of it
// that are supported.
struct PlugInDescriptor : DescriptorOf<PlugInDescriptor, TAG_plug_in_descriptor, AbstractApplicationDescriptor> {
  uint16_t application_type{};
  // Has no length field, unlike the list in `ApplicationDescriptor`; it takes up the rest of the
  // descriptor.
  std::vector<ApplicationProfile> application_profiles;

  void Syntax(Pass& s) override;
  bool operator==(const PlugInDescriptor&) const = default;
};

// The providers that an application offers, each with its name and the class that implements it.
struct ProviderExportDescriptor
    : DescriptorOf<ProviderExportDescriptor, TAG_provider_export_descriptor, AbstractApplicationDescriptor> {
  struct Provider {
    uint8_t provider_name_length{};
    std::vector<uint8_t> provider_name{};
    uint8_t provider_class_name_length{};
    std::vector<uint8_t> provider_class_name{};
    // Compares the length fields along with the bytes, so an entry whose lengths were left at 0
    // differs from a parsed one with the same strings.
    bool operator==(const Provider&) const = default;
  };

  std::vector<Provider> providers;

  void Syntax(Pass& s) override;
  bool operator==(const ProviderExportDescriptor&) const = default;
};

// The providers that an application wants to use, given by name alone.
struct ProviderUsageDescriptor
    : DescriptorOf<ProviderUsageDescriptor, TAG_provider_usage_descriptor, AbstractApplicationDescriptor> {
  // A type apart from `ProviderExportDescriptor::Provider`, because an entry here has no class
  // name in the stream.
  struct Provider {
    uint8_t provider_name_length{};
    std::vector<uint8_t> provider_name{};
    bool operator==(const Provider&) const = default;
  };

  std::vector<Provider> providers;

  void Syntax(Pass& s) override;
  bool operator==(const ProviderUsageDescriptor&) const = default;
};

}  // namespace bitstream
