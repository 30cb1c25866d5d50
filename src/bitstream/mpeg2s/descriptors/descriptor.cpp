#include "bitstream/mpeg2s/descriptors/descriptor.h"

#include "bitstream/common/log_sources.h"
#include "bitstream/registry/descriptor_factory.h"
#include "bitstream/registry/descriptor_names.h"

namespace bitstream {

const char* Descriptor::GetName() const { return GetDescriptorTagName(*this); }

void Descriptor::Walk(Pass& s) {
  if (s.reading()) s.LogAs(log_sources::kMpeg2sDescriptors);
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

// Never the name of a class: the tag may belong to another space, as that of an af_descriptor does, or its class
// may have refused it.
template <class Base>
const char* RawDescriptorOf<Base>::GetName() const {
  if constexpr (std::is_same_v<Base, Descriptor>) {
    return GetUnlistedDescriptorName(this->descriptor_tag);
  } else {
    return GetScopedDescriptorName(Base::kSpace, this->descriptor_tag);
  }
}

template <class Base>
void RawDescriptorOf<Base>::Syntax(Pass& s) {
  s.Rest(FIELD(descriptor_data));
  if (s.reading_json()) this->descriptor_length = static_cast<uint8_t>(descriptor_data.size());
}

template struct RawDescriptorOf<Descriptor>;
template struct RawDescriptorOf<SpliceDescriptor>;
template struct RawDescriptorOf<BiopDescriptor>;

void DescriptorLoop(Pass& s, const char* name, DescriptorList& descriptors, DescriptorScope scope,
                    const char* heading) {
  // A registration holds for its whole loop, a private_data_specifier for the descriptors after it; JSON says of
  // each whether it is raw, so only Read follows them.
  if (s.reading()) scope.private_tags = PrivateTagsOfLoop(scope, RemainingBytes(s.context()));
  const auto make = [&scope](BitstreamContext& context) {
    std::shared_ptr<Descriptor> descriptor = ReadDescriptor(context, scope);
    if (descriptor && context.mode != VisitMode::kJsonRead) scope.private_tags = PrivateTagsAfter(scope, *descriptor);
    return descriptor;
  };
  s.Objects(name, descriptors, kToEnd, make, {.heading = heading});
}

void DescriptorLoop(Pass& s, unsigned bits, const char* length_name, uint16_t& length, const char* name,
                    DescriptorList& descriptors, DescriptorScope scope, const char* heading) {
  const Pass::Region loop = s.Length(bits, length_name, length, {.checked = true});
  DescriptorLoop(s, name, descriptors, scope, heading);
}

}  // namespace bitstream
