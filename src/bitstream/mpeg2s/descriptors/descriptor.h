// The bases of all descriptors, one for each tag space, and descriptor loops.
#pragma once

#include "bitstream/common/log_sources.h"
#include "bitstream/common/pass.h"
#include "bitstream/mpeg2s/descriptors/tags.h"
#include "standards/mpeg2_ts.h"

namespace bitstream {

/// Frames a class's `Syntax` with the tag and length. A field that passes descriptor_length gives `kBadData`
/// (see `Pass::OnOverrun`); bytes that the fields leave over are skipped.
struct Descriptor : TaggedObject {
  static constexpr TagSpace kSpace = TagSpace::kMain;

  uint8_t descriptor_tag{};
  uint8_t descriptor_length{};

  /// The name that the standard gives it.
  virtual const char* GetName() const;
  void Walk(Pass& s) final;
  /// The header only; `DescriptorEqual` compares whole descriptors.
  bool operator==(const Descriptor&) const = default;

 protected:
  Descriptor(uint8_t tag, uint8_t length) : descriptor_tag(tag), descriptor_length(length) {}

  /// What a base has between descriptor_length and the class's own fields.
  virtual void Header(Pass&) {}
  /// Logs "descriptor_length(..) >= <formula>(..)" and fails Read if the body is shorter than `bytes`.
  void RequireLength(Pass& s, const char* formula, unsigned bytes) const;
};

/// Tag 0x3F or 0x7F, whose class is chosen by the byte after the length.
template <uint8_t kOuterTag, TagSpace kInnerSpace>
struct ExtensionBase : Descriptor {
  static constexpr TagSpace kSpace = kInnerSpace;

  uint8_t extension_descriptor_tag{};

  bool operator==(const ExtensionBase&) const = default;

 protected:
  ExtensionBase(uint8_t tag, uint8_t length) : Descriptor(kOuterTag, length), extension_descriptor_tag(tag) {}
  void Header(Pass& s) override { s.Bits(8, FIELD(extension_descriptor_tag)); }
};

using ExtensionDescriptor = ExtensionBase<TAG_extension_descriptor, TagSpace::kMpegExtension>;
using DvbExtensionDescriptor = ExtensionBase<TAG_DVB_extension_descriptor, TagSpace::kDvbExtension>;

/// The name of `tag` in a space other than the main one; "Unknown" if it has none.
const char* GetScopedDescriptorName(TagSpace space, uint8_t tag);

/// A descriptor of a table with tags of its own. A field that passes descriptor_length gives `kNotEnoughData`.
template <TagSpace kOwnSpace>
struct ScopedDescriptor : Descriptor {
  static constexpr TagSpace kSpace = kOwnSpace;

  const char* GetName() const override { return GetScopedDescriptorName(kSpace, descriptor_tag); }
  bool operator==(const ScopedDescriptor&) const = default;

 protected:
  using Descriptor::Descriptor;
  void Header(Pass& s) override {
    s.OnOverrun(kNotEnoughData);
    if constexpr (kSpace == TagSpace::kAit || kSpace == TagSpace::kSplice) {
      if (s.reading()) s.LogAs(log_sources::kSignallingDescriptors);
    }
  }
};

using AbstractApplicationDescriptor = ScopedDescriptor<TagSpace::kAit>;
using BiopDescriptor = ScopedDescriptor<TagSpace::kBiop>;

struct SpliceDescriptor : ScopedDescriptor<TagSpace::kSplice> {
  uint32_t identifier = standards::mpeg2_ts::format_identifier::kCuei;

  bool operator==(const SpliceDescriptor&) const = default;

 protected:
  using ScopedDescriptor::ScopedDescriptor;
  void Header(Pass& s) override;
};

/// The direct base of a descriptor class. Under the two extension bases `kOwnTag` is the extension tag.
template <class Derived, uint8_t kOwnTag, class Base = Descriptor>
struct DescriptorOf : Concrete<Derived, Base> {
  static constexpr uint8_t kTag = kOwnTag;

  explicit DescriptorOf(uint8_t length = 0) : Concrete<Derived, Base>(kTag, length) {}
  bool operator==(const DescriptorOf&) const = default;
};

/// A descriptor kept as its bytes: one whose tag has no class where it stands, or whose class refuses it, so
/// that a loop is written back as it came. `Base` is the loop's base class.
template <class Base>
struct RawDescriptorOf : Concrete<RawDescriptorOf<Base>, Base> {
  std::vector<uint8_t> descriptor_data;  ///< Everything after descriptor_length.

  explicit RawDescriptorOf(uint8_t tag = 0, uint8_t length = 0, std::vector<uint8_t> data = {})
      : Concrete<RawDescriptorOf<Base>, Base>(tag, length), descriptor_data(std::move(data)) {}
  const char* GetName() const override;
  void Syntax(Pass& s) override;
  bool operator==(const RawDescriptorOf&) const = default;

 protected:
  /// The base's header fields, such as a splice descriptor's identifier, stay in `descriptor_data`.
  void Header(Pass&) override {}
};

using UserPrivateDescriptor = RawDescriptorOf<Descriptor>;
using RawSpliceDescriptor = RawDescriptorOf<SpliceDescriptor>;
using RawBiopDescriptor = RawDescriptorOf<BiopDescriptor>;

/// The JSON member that tells a raw descriptor from one of a class.
inline constexpr char kRawDescriptorMember[] = "descriptor_data";

/// Compares by content.
using DescriptorList = std::vector<Shared<Descriptor>>;

inline bool DescriptorEqual(const Descriptor& a, const Descriptor& b) { return a.Equals(b); }

/// The first descriptor of class `T` in a list, or null.
template <class T>
const T* FindDescriptor(const DescriptorList& descriptors) {
  for (const Shared<Descriptor>& descriptor : descriptors) {
    if (const T* found = dynamic_cast<const T*>(descriptor.get())) return found;
  }
  return nullptr;
}

/// Descriptors up to the end of the region. `scope` is the table_id of the section, which selects the tag space,
/// and the owner of the private tags as the loop begins; `heading` is the text scope (null for none). Those that
/// fail or have no class are reported and kept as `UserPrivateDescriptor`.
void DescriptorLoop(Pass& s, const char* name, DescriptorList& descriptors, DescriptorScope scope,
                    const char* heading = "descriptors");

/// The same behind a length of `bits` bits, which Read checks against the bytes left.
void DescriptorLoop(Pass& s, unsigned bits, const char* length_name, uint16_t& length, const char* name,
                    DescriptorList& descriptors, DescriptorScope scope, const char* heading = "descriptors");

}  // namespace bitstream
