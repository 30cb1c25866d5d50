/*
 * Defines the bit layout of the descriptors for an application's profiles, names, icons, storage,
 * usage and graphics needs. Each `Syntax` names the fields in stream order and serves reading and
 * writing alike, so the order of the calls is the format itself. A list or byte run is bounded by
 * a coded length or by the end of the descriptor.
 */
#include "bitstream/mpeg2s/ait/application_descriptors.h"

namespace bitstream {

ApplicationDescriptor::ApplicationDescriptor(uint8_t length, uint8_t profiles_length,
                                             std::vector<ApplicationProfile> profiles, uint8_t service_bound,
                                             uint8_t visible, uint8_t priority, std::vector<uint8_t> labels)
    : DescriptorOf(length),
      application_profiles_length(profiles_length),
      application_profiles(std::move(profiles)),
      service_bound_flag(service_bound),
      visibility(visible),
      application_priority(priority),
      transport_protocol_label(std::move(labels)) {}

void ApplicationDescriptor::Syntax(Pass& s) {
  s.Bits(8, FIELD(application_profiles_length));
  // The 3 stands for the bytes around the profiles: this length byte, the byte of flags and
  // reserved bits, and the priority. Two profiles of 5 bytes need 13.
  RequireLength(s, "head_length", application_profiles_length + 3);
  {
    // The braces end the region before the flags, which lie outside the coded profile length.
    const Pass::Region loop = s.Within(8, FIELD(application_profiles_length));
    s.List(FIELD(application_profiles), Fitting(ApplicationProfile::kSize));
  }
  s.Bits(1, FIELD(service_bound_flag));
  s.Bits(2, FIELD(visibility));
  s.Reserved(5);
  s.Bits(8, FIELD(application_priority));
  s.Rest(FIELD(transport_protocol_label));
}

void ApplicationNameDescriptor::Syntax(Pass& s) {
  s.List(FIELD(application_names), kToEnd, {.item = "application_name"}, [&](ApplicationName& name) {
    s.Bits(24, FIELD(name.ISO_639_language_code));
    s.CountedText(8, FIELD(name.application_name_length), FIELD(name.application_name));
  });
}

void ApplicationIconsDescriptor::Syntax(Pass& s) {
  const Extent locator = s.Count(8, FIELD(icon_locator_length), icon_locator);
  // Here the 3 is the length byte and the two bytes of `icon_flags`, so a locator of 10 bytes
  // needs 13.
  RequireLength(s, "head_length", icon_locator_length + 3);
  s.Bytes(FIELD(icon_locator), locator);
  s.Bits(16, FIELD(icon_flags));
  // Only the size of `reserved_bytes` matters to a write; returning here keeps `Rest` from writing
  // the contents as well.
  if (s.writing()) return s.Stuffing(reserved_bytes.size());
  s.Rest(FIELD(reserved_bytes));
}

void ApplicationStorageDescriptor::Syntax(Pass& s) {
  s.Bits(8, FIELD(storage_property));
  s.Bits(1, FIELD(not_launchable_from_broadcast));
  s.Bits(1, FIELD(launchable_completely_from_cache));
  s.Bits(1, FIELD(is_launchable_from_older_version));
  // Three flags, 6 reserved bits and 31 bits of version make 40 bits, so `priority` starts on a
  // byte boundary.
  s.Reserved(6);
  s.Bits(31, FIELD(version));
  s.Bits(8, FIELD(priority));
}

void ApplicationUsageDescriptor::Syntax(Pass& s) { s.Bits(8, FIELD(usage_type)); }

void GraphicsConstraintsDescriptor::Syntax(Pass& s) {
  s.Reserved(5);
  s.Bits(1, FIELD(can_run_without_visible_ui));
  s.Bits(1, FIELD(handles_configuration_changed));
  s.Bits(1, FIELD(handles_externally_controlled_video));
  s.Rest(FIELD(graphics_configuration));
}

}  // namespace bitstream
