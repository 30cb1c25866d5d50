#include "bitstream/dsmcc/object_reference.h"

namespace bitstream {
namespace {

constexpr unsigned kTagBits = 32;

/// The size of the element at the cursor with its tag and length, if it is all there.
std::optional<size_t> WholeSize(const BitstreamContext& context, unsigned length_bits) {
  const size_t size = (kTagBits + length_bits) / 8 + size_t{PeekTag(context, "", kTagBits, length_bits).value_or(0)};
  return size <= BytesLeft(context) ? std::optional(size) : std::nullopt;
}

/// Without an element, only steps over the bytes.
bool Fill(BitstreamContext& context, unsigned length_bits, IStream* element) {
  if (context.mode == VisitMode::kJsonRead) return true;
  const std::optional<size_t> size = WholeSize(context, length_bits);
  if (size && !element) context.cursor += *size;
  return size && element && ReadWithin(context, *size, *element) == kOk;
}

}  // namespace

void Tap::Syntax(Pass& s) {
  s.Bits(16, FIELD(id));
  s.Bits(16, FIELD(use));
  s.Bits(16, FIELD(assocTag));
  s.CountedBytes(8, FIELD(selector_length), FIELD(selector));
}

void DsmTap::Syntax(Pass& s) {
  s.Bits(16, FIELD(id));
  s.Bits(16, FIELD(use));
  s.Bits(16, FIELD(assocTag));
  s.Bits(8, FIELD(selector_length));
  if (selector_length != kDeliverySelectorLength) return s.Bytes(FIELD(selector), selector_length);
  s.Bits(16, FIELD(selector_type));
  s.Bits(32, FIELD(transaction_id));
  s.Bits(32, FIELD(timeout));
}

void LiteComponent::Walk(Pass& s) {
  if (s.reading() && !WholeSize(s.context(), 8)) return s.Fail(kNotEnoughData);
  const ScopeGuard scope = s.Scope(GetLiteComponentName(*this));
  s.Note("lite_component_name", GetLiteComponentName(*this));
  s.Bits(32, FIELD(componentId_tag));
  const Pass::Region body = s.Length(8, FIELD(component_data_length));
  // The class's own fields stand one step in from the frame's.
  const ScopeGuard own = s.Scope();
  Syntax(s);
}

void BiopObjectLocation::Syntax(Pass& s) {
  s.Bits(32, FIELD(carouselId));
  s.Bits(16, FIELD(moduleId));
  s.Bits(8, FIELD(version_major));
  s.Bits(8, FIELD(version_minor));
  s.CountedBytes(8, FIELD(objectKey_length), FIELD(objectKey_data));
}

void DsmConnBinder::Syntax(Pass& s) { s.List(FIELD(taps), s.Count(8, FIELD(taps_count), taps), {.item = "tap"}); }

void TaggedProfile::Walk(Pass& s) {
  if (s.reading() && !WholeSize(s.context(), 32)) return s.Fail(kNotEnoughData);
  const ScopeGuard scope = s.Scope(GetTaggedProfileName(*this));
  s.Note("tagged_profile_name", GetTaggedProfileName(*this));
  s.Bits(32, FIELD(profileId_tag));
  const Pass::Region body = s.Length(32, FIELD(profile_data_length));
  s.Bits(8, FIELD(profile_data_byte_order));
  if (profile_data_byte_order != 0 && !s.visiting()) s.Fail(kNotImplemented);
  const ScopeGuard own = s.Scope();
  Syntax(s);
}

void BiopProfile::Syntax(Pass& s) {
  s.Objects(FIELD(lite_components), s.Count(8, FIELD(lite_component_count), lite_components), ReadLiteComponent);
}

void IopIor::Syntax(Pass& s) {
  s.CountedBytes(32, FIELD(type_id_length), FIELD(type_id));
  s.Objects(FIELD(taggedProfiles), s.Count(32, FIELD(taggedProfiles_count), taggedProfiles), ReadTaggedProfile);
}

std::shared_ptr<TaggedProfile> ReadTaggedProfile(BitstreamContext& context) {
  std::shared_ptr<TaggedProfile> profile;
  if (PeekTag(context, "profileId_tag", 0, kTagBits) == TAG_BIOP) profile = std::make_shared<BiopProfile>();
  return Fill(context, 32, profile.get()) ? profile : nullptr;
}

std::shared_ptr<LiteComponent> ReadLiteComponent(BitstreamContext& context) {
  const std::optional<uint32_t> tag = PeekTag(context, "componentId_tag", 0, kTagBits);
  std::shared_ptr<LiteComponent> component;
  if (tag == TAG_ObjectLocation) component = std::make_shared<BiopObjectLocation>();
  if (tag == TAG_ConnBinder) component = std::make_shared<DsmConnBinder>();
  return Fill(context, 8, component.get()) ? component : nullptr;
}

const char* GetTaggedProfileName(const TaggedProfile& profile) {
  return profile.profileId_tag == TAG_BIOP ? "BIOP" : "Unknown";
}

const char* GetLiteComponentName(const LiteComponent& component) {
  if (component.componentId_tag == TAG_ObjectLocation) return "object_location";
  return component.componentId_tag == TAG_ConnBinder ? "conn_binder" : "Unknown";
}

}  // namespace bitstream
