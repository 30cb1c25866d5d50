/*
 * Lays out the descriptors that relate one application to others. Lists of fixed-size records are
 * sized by the record's `kSize`, while entries with counted strings differ in size and are taken
 * until the descriptor ends.
 */
#include "bitstream/mpeg2s/ait/relation_descriptors.h"

namespace bitstream {

void ExternalApplicationAuthorizationDescriptor::Syntax(Pass& s) {
  // The 1 is the priority byte: an entry takes 7 bytes, so a body of 21 holds three.
  s.List(FIELD(applications), Fitting(ApplicationIdentifier::kSize + 1), {.item = "application"}, [&](Application& a) {
    s.Nested(a.application_identifier);
    s.Bits(8, FIELD(a.application_priority));
  });
}

void DelegatedApplicationDescriptor::Syntax(Pass& s) {
  // Calls `Syntax` directly, because `Walk` would open a node of its own inside the array element.
  s.List(FIELD(application_identifiers), Fitting(ApplicationIdentifier::kSize),
         [&](ApplicationIdentifier& identifier) { identifier.Syntax(s); });
}

void PlugInDescriptor::Syntax(Pass& s) {
  s.Bits(16, FIELD(application_type));
  // The type has already taken two bytes: a body of 12 leaves 10, or two profiles.
  s.List(FIELD(application_profiles), Fitting(ApplicationProfile::kSize));
}

void ProviderExportDescriptor::Syntax(Pass& s) {
  s.List(FIELD(providers), kToEnd, {.item = "provider"}, [&](Provider& provider) {
    s.CountedBytes(8, FIELD(provider.provider_name_length), FIELD(provider.provider_name));
    s.CountedBytes(8, FIELD(provider.provider_class_name_length), FIELD(provider.provider_class_name));
  });
}

void ProviderUsageDescriptor::Syntax(Pass& s) {
  s.List(FIELD(providers), kToEnd, {.item = "provider"}, [&](Provider& provider) {
    s.CountedBytes(8, FIELD(provider.provider_name_length), FIELD(provider.provider_name));
  });
}

}  // namespace bitstream
