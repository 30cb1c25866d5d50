// How an object carousel names an object: the interoperable object reference of TR 101 202, and its parts.
#pragma once

#include "bitstream/common/pass.h"

namespace bitstream {

inline constexpr uint32_t TAG_BIOP = 0x49534F06;
inline constexpr uint32_t TAG_ConnBinder = 0x49534F40;
inline constexpr uint32_t TAG_ObjectLocation = 0x49534F50;
inline constexpr uint16_t BIOP_DELIVERY_PARA_USE = 0x16;

struct Tap : SyntaxObject {
  uint16_t id{};
  uint16_t use{};
  uint16_t assocTag{};
  uint8_t selector_length{};
  std::vector<uint8_t> selector;

  void Syntax(Pass& s) override;
  bool operator==(const Tap&) const = default;
};

/// A selector of `kDeliverySelectorLength` bytes is held as its three fields, any other as `selector`.
struct DsmTap : SyntaxObject {
  static constexpr uint8_t kDeliverySelectorLength = 10;

  uint16_t id{};
  uint16_t use{};
  uint16_t assocTag{};
  uint8_t selector_length{};
  uint16_t selector_type{};
  uint32_t transaction_id{};
  uint32_t timeout{};
  std::vector<uint8_t> selector;

  void Syntax(Pass& s) override;
  bool operator==(const DsmTap&) const = default;
};

/// Frames a class's `Syntax` with the tag and length.
struct LiteComponent : TaggedObject {
  uint32_t componentId_tag{};
  uint8_t component_data_length{};

  explicit LiteComponent(uint32_t tag = 0) : componentId_tag(tag) {}
  void Walk(Pass& s) final;
  void Syntax(Pass&) override {}
  bool Equals(const TaggedObject&) const override { return false; }
  bool operator==(const LiteComponent&) const = default;
};

struct BiopObjectLocation : Concrete<BiopObjectLocation, LiteComponent> {
  uint32_t carouselId{};
  uint16_t moduleId{};
  uint8_t version_major{};
  uint8_t version_minor{};
  uint8_t objectKey_length{};
  std::vector<uint8_t> objectKey_data;

  BiopObjectLocation() : Concrete(TAG_ObjectLocation) {}
  void Syntax(Pass& s) override;
  bool operator==(const BiopObjectLocation&) const = default;
};

struct DsmConnBinder : Concrete<DsmConnBinder, LiteComponent> {
  uint8_t taps_count{};
  std::vector<DsmTap> taps;

  DsmConnBinder() : Concrete(TAG_ConnBinder) {}
  void Syntax(Pass& s) override;
  bool operator==(const DsmConnBinder&) const = default;
};

/// Likewise.
struct TaggedProfile : TaggedObject {
  uint32_t profileId_tag{};
  uint32_t profile_data_length{};
  uint8_t profile_data_byte_order{};  ///< Anything but 0, big-endian, gives `kNotImplemented`.

  explicit TaggedProfile(uint32_t tag = 0) : profileId_tag(tag) {}
  void Walk(Pass& s) final;
  void Syntax(Pass&) override {}
  bool Equals(const TaggedObject&) const override { return false; }
  bool operator==(const TaggedProfile&) const = default;
};

struct BiopProfile : Concrete<BiopProfile, TaggedProfile> {
  uint8_t lite_component_count{};
  std::vector<Shared<LiteComponent>> lite_components;

  BiopProfile() : Concrete(TAG_BIOP) {}
  void Syntax(Pass& s) override;
  bool operator==(const BiopProfile&) const = default;
};

struct IopIor : SyntaxObject {
  uint32_t type_id_length{};
  std::vector<uint8_t> type_id;
  uint32_t taggedProfiles_count{};
  std::vector<Shared<TaggedProfile>> taggedProfiles;

  void Syntax(Pass& s) override;
  bool operator==(const IopIor&) const = default;
};

/// Both read the element at the cursor and go on behind it. They give null for one that fails or has no class, and
/// for one that is not all there, where the cursor stays. In JSON read they give the object at its defaults.
std::shared_ptr<TaggedProfile> ReadTaggedProfile(BitstreamContext& context);
std::shared_ptr<LiteComponent> ReadLiteComponent(BitstreamContext& context);

const char* GetTaggedProfileName(const TaggedProfile& profile);
const char* GetLiteComponentName(const LiteComponent& component);

}  // namespace bitstream
