// The descriptors of EN 300 468 that identify, name and describe one component of a service.
#pragma once

#include "bitstream/mpeg2s/dvb/naming_descriptors.h"

namespace bitstream {

struct ComponentDescriptor : DescriptorOf<ComponentDescriptor, TAG_component_descriptor> {
  // Shares the first byte with stream_content, so each is 0 to 15.
  uint8_t stream_content_ext{};
  uint8_t stream_content{};
  uint8_t component_type{};
  uint8_t component_tag{};
  // Three character codes in the low 24 bits, the first one highest: "eng" is 0x656E67.
  uint32_t ISO_639_language_code{};
  // Has no length field of its own; it takes what is left of the descriptor and so must stay last
  // in Syntax.
  std::vector<uint8_t> text;

  ComponentDescriptor() = default;
  // The length is taken as given and is not worked out from the text.
  ComponentDescriptor(uint8_t length, uint8_t stream_content_ext, uint8_t stream_content, uint8_t component_type,
                      uint8_t component_tag, uint32_t ISO_639_language_code, std::vector<uint8_t> text);
  void Syntax(Pass& s) override;
  bool operator==(const ComponentDescriptor&) const = default;
};

struct MultilingualComponentDescriptor
    : DescriptorOf<MultilingualComponentDescriptor, TAG_multilingual_component_descriptor> {
  using Name = MultilingualName;

  uint8_t component_tag{};
  // Fills the descriptor after the tag byte, with no count on the wire.
  std::vector<Name> names;

  /// One name record alone, in the scope "name", as the descriptor's Visit shows each.
  static Result VisitName(BitstreamContext& context, Name& name);

  void Syntax(Pass& s) override;
  bool operator==(const MultilingualComponentDescriptor&) const = default;
};

struct StreamIdentifierDescriptor : DescriptorOf<StreamIdentifierDescriptor, TAG_stream_identifier_descriptor> {
  uint8_t component_tag{};

  StreamIdentifierDescriptor() = default;
  // The body is the single tag byte; the length passed in is stored without a check against that.
  StreamIdentifierDescriptor(uint8_t length, uint8_t tag) : DescriptorOf(length), component_tag(tag) {}
  void Syntax(Pass& s) override;
  bool operator==(const StreamIdentifierDescriptor&) const = default;
};

struct AncillaryDataDescriptor : DescriptorOf<AncillaryDataDescriptor, TAG_ancillary_data_descriptor> {
  // Kept as one raw byte; its bits are not split into members.
  uint8_t ancillary_data_identifier{};

  void Syntax(Pass& s) override;
  bool operator==(const AncillaryDataDescriptor&) const = default;
};

struct AdaptationFieldDataDescriptor
    : DescriptorOf<AdaptationFieldDataDescriptor, TAG_adaptation_field_data_descriptor> {
  // One raw byte as well, with no bits named separately.
  uint8_t adaptation_field_data_identifier{};

  void Syntax(Pass& s) override;
  bool operator==(const AdaptationFieldDataDescriptor&) const = default;
};

// A sequence of ranges, each with its own type and length byte. The length bounds a range's body,
// so ranges of different types can follow one another.
struct VideoDepthRangeDescriptor
    : DescriptorOf<VideoDepthRangeDescriptor, TAG_video_depth_range_descriptor, DvbExtensionDescriptor> {
  // Each hint is the raw 12 bits, 0 to 0xFFF, with no sign applied.
  struct DisparityHint {
    uint16_t video_max_disparity_hint{};
    uint16_t video_min_disparity_hint{};
    bool operator==(const DisparityHint&) const = default;
  };

  // range_type chooses the body: 0 uses the hint loop, 1 uses neither vector, and anything above
  // uses the selector bytes. The default comparison still looks at both vectors and at the length.
  struct Range {
    uint8_t range_type{};
    uint8_t range_length{};
    std::vector<DisparityHint> production_disparity_hint_info_loop;
    std::vector<uint8_t> range_selector_byte;
    void Syntax(Pass& s);
    bool operator==(const Range&) const = default;
  };

  std::vector<Range> ranges;

  /// One range from the cursor on, as the range loop reads each.
  static Result ReadRange(BitstreamContext& context, Range& range);
  /// One range alone, inside the object that the caller opened for it, as the descriptor's Visit shows each.
  static Result VisitRange(BitstreamContext& context, Range& range);

  void Syntax(Pass& s) override;
  bool operator==(const VideoDepthRangeDescriptor&) const = default;
};

struct VvcSubpicturesDescriptor
    : DescriptorOf<VvcSubpicturesDescriptor, TAG_vvc_subpictures_descriptor, DvbExtensionDescriptor> {
  struct Subpicture {
    uint8_t component_tag{};
    uint8_t vvc_subpicture_id{};
    bool operator==(const Subpicture&) const = default;
  };

  uint8_t default_service_mode{};
  // Only the value 1 puts service_description_length and the text on the wire.
  uint8_t service_description_present{};
  // Six bits on the wire, and the number of entries in subpictures.
  uint8_t number_of_vvc_subpictures{};
  std::vector<Subpicture> subpictures;
  uint8_t processing_mode{};
  // Counts the bytes of service_description, not its characters.
  uint8_t service_description_length{};
  std::vector<uint8_t> service_description;

  void Syntax(Pass& s) override;
  bool operator==(const VvcSubpicturesDescriptor&) const = default;
};

}  // namespace bitstream
