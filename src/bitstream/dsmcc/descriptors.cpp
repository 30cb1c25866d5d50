#include "bitstream/dsmcc/descriptors.h"

#include "bitstream/registry/descriptor_factory.h"

namespace bitstream {

CarouselIdentifierDescriptor::CarouselIdentifierDescriptor(uint8_t length, uint32_t carousel_id)
    : DescriptorOf(length), carousel_id(carousel_id) {}

void CarouselIdentifierDescriptor::Syntax(Pass& s) {
  s.Bits(32, FIELD(carousel_id));
  s.OptionalBits(8, FIELD(FormatId));
  s.Rest(FIELD(private_data_byte));
}

AssociationTagDescriptor::AssociationTagDescriptor(uint8_t length, uint16_t association_tag, uint16_t use,
                                                   uint8_t selector_byte_length, uint32_t transaction_id,
                                                   uint32_t timeout, std::vector<uint8_t> selector_byte)
    : DescriptorOf(length),
      association_tag(association_tag),
      use(use),
      selector_byte_length(selector_byte_length),
      transaction_id(transaction_id),
      timeout(timeout),
      selector_byte(std::move(selector_byte)) {}

void AssociationTagDescriptor::Syntax(Pass& s) {
  constexpr uint16_t kDsiWithTimeout = 0, kDsi = 1;
  s.Bits(16, FIELD(association_tag));
  s.Bits(16, FIELD(use));
  if (use > kDsi) {
    const Extent selector = s.Count(8, FIELD(selector_byte_length), selector_byte);
    s.RequireLe(FIELD(selector_byte_length), "bitstream_remaining_bytes(bs)", s.BytesLeft());
    s.Bytes(FIELD(selector_byte), selector);
  } else {
    s.Bits(8, FIELD(selector_byte_length));
  }
  if (use == kDsi) s.RequireEq(FIELD(selector_byte_length), FIELD(0));
  if (use == kDsiWithTimeout) {
    s.Bits(32, FIELD(transaction_id));
    s.Bits(32, FIELD(timeout));
  }
  s.Rest(FIELD(private_data_byte));
}

DeferredAssociationTagsDescriptor::DeferredAssociationTagsDescriptor(uint8_t length, uint8_t loop_length,
                                                                     std::vector<uint16_t> tags,
                                                                     uint16_t transport_stream, uint16_t program)
    : DescriptorOf(length),
      association_tags_loop_length(loop_length),
      association_tag(std::move(tags)),
      transport_stream_id(transport_stream),
      program_number(program) {}

void DeferredAssociationTagsDescriptor::Syntax(Pass& s) {
  {
    const Pass::Region loop = s.Length(8, FIELD(association_tags_loop_length));
    s.Values(16, FIELD(association_tag), kToEnd);
  }
  s.Bits(16, FIELD(transport_stream_id));
  s.Bits(16, FIELD(program_number));
  s.OptionalBits(16, FIELD(org_network_id));
  s.Rest(FIELD(private_data_byte));
}

void NptReferenceDescriptor::Syntax(Pass& s) {
  s.Bits(1, FIELD(post_discontinuity_indicator));
  s.Bits(7, FIELD(content_id));
  s.Reserved(7);
  s.Bits(33, FIELD(stc_reference));
  s.Reserved(31);
  s.Bits(33, FIELD(npt_reference));
  s.Bits(16, FIELD(scale_numerator));
  s.Bits(16, FIELD(scale_denominator));
}

void NptEndpointDescriptor::Syntax(Pass& s) {
  s.Reserved(15);
  s.Bits(33, FIELD(start_npt));
  s.Reserved(31);
  s.Bits(33, FIELD(stop_npt));
}

void StreamModeDescriptor::Syntax(Pass& s) {
  s.Bits(8, FIELD(stream_mode));
  s.Reserved(8);
}

void StreamEventDescriptor::Syntax(Pass& s) {
  RequireLength(s, "N", 10);
  s.Bits(16, FIELD(event_id));
  s.Reserved(31);
  s.Bits(33, FIELD(event_npt));
  s.Rest(FIELD(private_data_byte));
}

void CompressedModuleDescriptor::Syntax(Pass& s) {
  s.Bits(8, FIELD(compression_method));
  s.Bits(32, FIELD(original_size));
}

void CachingPriorityDescriptor::Syntax(Pass& s) {
  s.Bits(8, FIELD(priority_value));
  s.Bits(8, FIELD(transparency_level));
}

void ContentTypeDescriptor::Syntax(Pass& s) { s.Rest(FIELD(content_type_data)); }

void BiopDescriptorLoop(Pass& s, BiopDescriptorList& descriptors, const char* heading) {
  const auto make = [](BitstreamContext& context) {
    return std::static_pointer_cast<BiopDescriptor>(CreateDsmccDescriptor(context));
  };
  s.Objects(FIELD(descriptors), kToEnd, make, {.heading = heading});
}

}  // namespace bitstream
