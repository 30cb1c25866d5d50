#include "bitstream/mpeg2s/descriptors/descriptor.h"

#include "bitstream/registry/descriptor_factory.h"
#include "bitstream/registry/descriptor_names.h"

namespace bitstream {

const char* Descriptor::GetName() const { return GetDescriptorTagName(*this); }

void Descriptor::Walk(Pass& s) {
  if (s.reading()) s.LogAs("mpeg2s_descriptors");
  const char* name = s.visiting() ? GetName() : nullptr;
  const ScopeGuard scope = s.Scope(name);
  s.Note("descriptor_name", name);
  s.Bits(8, FIELD(descriptor_tag));
  const Pass::Region body = s.Length(8, FIELD(descriptor_length));
  s.OnOverrun(kBadData);
  Header(s);
  Syntax(s);
}

void Descriptor::RequireLength(Pass& s, const char* formula, unsigned bytes) const {
  s.RequireGe(FIELD(descriptor_length), formula, bytes);
}

void SpliceDescriptor::Header(Pass& s) {
  ScopedDescriptor::Header(s);
  s.Bits(32, FIELD(identifier));
}

UserPrivateDescriptor::UserPrivateDescriptor(uint8_t tag, uint8_t length, std::vector<uint8_t> data)
    : Concrete(tag, length), descriptor_data(std::move(data)) {}

// Never the name of a class: the tag may belong to another space, as that of an af_descriptor does.
const char* UserPrivateDescriptor::GetName() const { return GetUnlistedDescriptorName(descriptor_tag); }

void UserPrivateDescriptor::Syntax(Pass& s) {
  s.Rest(FIELD(descriptor_data));
  if (s.reading_json()) descriptor_length = static_cast<uint8_t>(descriptor_data.size());
}

void DescriptorLoop(Pass& s, const char* name, DescriptorList& descriptors, uint8_t scope, const char* heading) {
  const auto make = [scope](BitstreamContext& context) { return ReadDescriptor(context, scope); };
  s.Objects(name, descriptors, kToEnd, make, {.heading = heading});
}

void DescriptorLoop(Pass& s, unsigned bits, const char* length_name, uint16_t& length, const char* name,
                    DescriptorList& descriptors, uint8_t scope, const char* heading) {
  const Pass::Region loop = s.Length(bits, length_name, length, {.checked = true});
  DescriptorLoop(s, name, descriptors, scope, heading);
}

}  // namespace bitstream
