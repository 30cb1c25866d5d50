// The descriptors of ISO/IEC 13818-6: those of streams and carousels, and those of modules and objects.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

struct CarouselIdentifierDescriptor : DescriptorOf<CarouselIdentifierDescriptor, TAG_carousel_identifier_descriptor> {
  uint32_t carousel_id{};
  std::optional<uint8_t> FormatId = 0;
  std::vector<uint8_t> private_data_byte;

  CarouselIdentifierDescriptor() = default;
  CarouselIdentifierDescriptor(uint8_t length, uint32_t carousel_id);
  void Syntax(Pass& s) override;
  bool operator==(const CarouselIdentifierDescriptor&) const = default;
};

struct AssociationTagDescriptor : DescriptorOf<AssociationTagDescriptor, TAG_association_tag_descriptor> {
  uint16_t association_tag{};
  uint16_t use{};
  uint8_t selector_byte_length{};
  uint32_t transaction_id{};
  uint32_t timeout{};
  std::vector<uint8_t> selector_byte;
  std::vector<uint8_t> private_data_byte;

  AssociationTagDescriptor() = default;
  AssociationTagDescriptor(uint8_t length, uint16_t association_tag, uint16_t use, uint8_t selector_byte_length,
                           uint32_t transaction_id, uint32_t timeout, std::vector<uint8_t> selector_byte);
  void Syntax(Pass& s) override;
  bool operator==(const AssociationTagDescriptor&) const = default;
};

struct DeferredAssociationTagsDescriptor
    : DescriptorOf<DeferredAssociationTagsDescriptor, TAG_deferred_association_tags_descriptor> {
  uint8_t association_tags_loop_length{};
  std::vector<uint16_t> association_tag;
  uint16_t transport_stream_id{};
  uint16_t program_number{};
  std::optional<uint16_t> org_network_id;
  std::vector<uint8_t> private_data_byte;

  DeferredAssociationTagsDescriptor() = default;
  DeferredAssociationTagsDescriptor(uint8_t length, uint8_t loop_length, std::vector<uint16_t> tags,
                                    uint16_t transport_stream, uint16_t program);
  void Syntax(Pass& s) override;
  bool operator==(const DeferredAssociationTagsDescriptor&) const = default;
};

struct NptReferenceDescriptor : DescriptorOf<NptReferenceDescriptor, TAG_NPT_reference_descriptor> {
  uint8_t post_discontinuity_indicator{};
  uint8_t content_id{};
  uint64_t stc_reference{};
  uint64_t npt_reference{};
  uint16_t scale_numerator{};
  uint16_t scale_denominator{};

  void Syntax(Pass& s) override;
  bool operator==(const NptReferenceDescriptor&) const = default;
};

struct NptEndpointDescriptor : DescriptorOf<NptEndpointDescriptor, TAG_NPT_endpoint_descriptor> {
  uint64_t start_npt{};
  uint64_t stop_npt{};

  void Syntax(Pass& s) override;
  bool operator==(const NptEndpointDescriptor&) const = default;
};

struct StreamModeDescriptor : DescriptorOf<StreamModeDescriptor, TAG_stream_mode_descriptor> {
  uint8_t stream_mode{};

  void Syntax(Pass& s) override;
  bool operator==(const StreamModeDescriptor&) const = default;
};

struct StreamEventDescriptor : DescriptorOf<StreamEventDescriptor, TAG_stream_event_descriptor> {
  uint16_t event_id{};
  uint64_t event_npt{};
  std::vector<uint8_t> private_data_byte;

  void Syntax(Pass& s) override;
  bool operator==(const StreamEventDescriptor&) const = default;
};

struct CompressedModuleDescriptor
    : DescriptorOf<CompressedModuleDescriptor, TAG_compressed_module_descriptor, BiopDescriptor> {
  uint8_t compression_method{};
  uint32_t original_size{};

  explicit CompressedModuleDescriptor(uint8_t method = 0, uint32_t size = 0)
      : compression_method(method), original_size(size) {}
  void Syntax(Pass& s) override;
  bool operator==(const CompressedModuleDescriptor&) const = default;
};

struct CachingPriorityDescriptor
    : DescriptorOf<CachingPriorityDescriptor, TAG_caching_priority_descriptor, BiopDescriptor> {
  uint8_t priority_value{};
  uint8_t transparency_level{};

  explicit CachingPriorityDescriptor(uint8_t priority = 0, uint8_t transparency = 0)
      : priority_value(priority), transparency_level(transparency) {}
  void Syntax(Pass& s) override;
  bool operator==(const CachingPriorityDescriptor&) const = default;
};

struct ContentTypeDescriptor : DescriptorOf<ContentTypeDescriptor, TAG_content_type_descriptor, BiopDescriptor> {
  std::vector<uint8_t> content_type_data;

  explicit ContentTypeDescriptor(std::vector<uint8_t> data = {}) : content_type_data(std::move(data)) {}
  void Syntax(Pass& s) override;
  bool operator==(const ContentTypeDescriptor&) const = default;
};

using BiopDescriptorList = std::vector<Shared<BiopDescriptor>>;

/// Descriptors of a module or an object, up to the end of the region. Those that fail or have no class are kept as
/// their bytes, so that the loop is written back as it came.
void BiopDescriptorLoop(Pass& s, BiopDescriptorList& descriptors, const char* heading = "descriptors");

}  // namespace bitstream
