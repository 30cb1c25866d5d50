/*
 * Finds the name for a descriptor's tag by a linear search in the list of its tag space.
 * GetDescriptorName chooses the way by table: main-table descriptors go through
 * GetDescriptorTagName, which looks at the object's class for an extension tag, and others are
 * looked up by tag alone. The fallbacks differ: the main table names an unlisted tag by its range,
 * while the other spaces give "Unknown".
 */
#include "bitstream/registry/descriptor_names.h"

namespace bitstream {
namespace {

struct TagName {
  uint8_t tag;
  const char* name;
};

// Each pair in a tag list becomes one entry, its name turned into a string; the comma at the end
// parts it from the next.
#define TAG_NAME(tag, name) {tag, #name},
constexpr TagName kMainNames[] = {BITSTREAM_MAIN_TAGS(TAG_NAME)};
constexpr TagName kMpegExtensionNames[] = {BITSTREAM_MPEG_EXTENSION_TAGS(TAG_NAME)};
constexpr TagName kDvbExtensionNames[] = {BITSTREAM_DVB_EXTENSION_TAGS(TAG_NAME)};
constexpr TagName kAitNames[] = {BITSTREAM_AIT_TAGS(TAG_NAME)};
constexpr TagName kSpliceNames[] = {BITSTREAM_SPLICE_TAGS(TAG_NAME)};
constexpr TagName kBiopNames[] = {BITSTREAM_BIOP_TAGS(TAG_NAME)};
#undef TAG_NAME

/// In the order of `TagSpace`.
constexpr std::span<const TagName> kNames[] = {
    kMainNames, kMpegExtensionNames, kDvbExtensionNames, kAitNames, kSpliceNames, kBiopNames, {}};

// The value of space is the index into kNames, so a new TagSpace needs its entry at the same place
// there.
const char* FindTagName(TagSpace space, uint8_t tag) {
  for (const TagName& row : kNames[static_cast<size_t>(space)]) {
    if (row.tag == tag) return row.name;
  }
  return nullptr;
}

}  // namespace

const char* GetScopedDescriptorName(TagSpace space, uint8_t tag) {
  const char* name = FindTagName(SpaceOfTag(space, tag), tag);
  return name ? name : "Unknown";
}

const char* GetDescriptorName(const Descriptor& descriptor, uint8_t scope) {
  const TagSpace space = SpaceOfTable(scope);
  return space == TagSpace::kMain ? GetDescriptorTagName(descriptor)
                                  : GetScopedDescriptorName(space, descriptor.descriptor_tag);
}

const char* GetDescriptorTagName(const Descriptor& descriptor) {
  const char* name = FindTagName(TagSpace::kMain, descriptor.descriptor_tag);
  // The result for the extension tag replaces the name of 0x3F or 0x7F even if it is null, which
  // then gives the unlisted name of the outer tag. A raw object fails both casts and keeps the
  // main-table result.
  if (const auto* mpeg = dynamic_cast<const ExtensionDescriptor*>(&descriptor)) {
    name = FindTagName(mpeg->kSpace, mpeg->extension_descriptor_tag);
  } else if (const auto* dvb = dynamic_cast<const DvbExtensionDescriptor*>(&descriptor)) {
    name = FindTagName(dvb->kSpace, dvb->extension_descriptor_tag);
  }
  return name ? name : GetUnlistedDescriptorName(descriptor.descriptor_tag);
}

const char* GetUnlistedDescriptorName(uint8_t tag) {
  if (tag < kFirstUserPrivateTag) return "unsupported_descriptor";
  return tag <= TAG_DVB_extension_descriptor ? "user_private_rescriptor" : "user_defined_descriptor";
}

const char* GetAitDescriptorName(uint8_t tag) { return GetScopedDescriptorName(TagSpace::kAit, tag); }

const char* GetBiopDescriptorTagName(uint8_t tag) { return GetScopedDescriptorName(TagSpace::kBiop, tag); }

}  // namespace bitstream
