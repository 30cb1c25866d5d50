#include "bitstream/mpeg2s/dvb/linkage_descriptor.h"

namespace bitstream {
namespace {

enum HandOverType : uint8_t { kToNeighbouringCountry = 1, kToLocalVariation = 2, kToAssociatedService = 3 };
enum TargetIdType : uint8_t { kTargetTransportStreamId = 1, kUserDefinedId = 3 };
constexpr uint8_t kOriginNit = 0;

void Variant(Pass& s, const char* name, auto& record) {
  const auto group = s.Group(name);
  s.Nested(record);
}

}  // namespace

void LinkageDescriptor::MobileHandoverInfo::Syntax(Pass& s) {
  s.Bits(4, FIELD(hand_over_type));
  s.Reserved(3);
  s.Bits(1, FIELD(origin_type));
  if (hand_over_type >= kToNeighbouringCountry && hand_over_type <= kToAssociatedService) s.Bits(16, FIELD(network_id));
  if (origin_type == kOriginNit) s.Bits(16, FIELD(initial_service_id));
}

void LinkageDescriptor::EventLinkageInfo::Syntax(Pass& s) {
  s.Bits(16, FIELD(target_event_id));
  s.Bits(1, FIELD(target_listed));
  s.Bits(1, FIELD(event_simulcast));
  s.Reserved(6);
}

void LinkageDescriptor::Entry::Syntax(Pass& s) {
  s.Bits(16, FIELD(target_event_id));
  s.Bits(1, FIELD(target_listed));
  s.Bits(1, FIELD(event_simulcast));
  s.Bits(2, FIELD(link_type));
  s.Bits(2, FIELD(target_id_type));
  s.Bits(1, FIELD(original_network_id_flag));
  s.Bits(1, FIELD(service_id_flag));
  if (target_id_type == kUserDefinedId) return s.Bits(16, FIELD(user_defined_id));
  if (target_id_type == kTargetTransportStreamId) s.Bits(16, FIELD(target_transport_stream_id));
  if (original_network_id_flag) s.Bits(16, FIELD(target_original_network_id));
  if (service_id_flag) s.Bits(16, FIELD(target_service_id));
}

Result LinkageDescriptor::ReadEntry(BitstreamContext& context, Entry& entry) {
  return RunElement(Pass::kRead, context, log_sources::kMpeg2sDescriptors, nullptr, [&](Pass& s) { entry.Syntax(s); });
}

Result LinkageDescriptor::VisitEntry(BitstreamContext& context, Entry& entry) {
  return RunElement(Pass::kVisit, context, log_sources::kMpeg2sDescriptors, "entry", [&](Pass& s) { entry.Syntax(s); });
}

void LinkageDescriptor::ExtendedEventLinkageInfo::Syntax(Pass& s) {
  const Pass::Region loop = s.Length(8, FIELD(loop_length));
  s.List(FIELD(entries), kToEnd, {.item = "entry"});
}

void LinkageDescriptor::Syntax(Pass& s) {
  s.Bits(16, FIELD(transport_stream_id));
  s.Bits(16, FIELD(original_network_id));
  s.Bits(16, FIELD(service_id));
  s.Bits(8, FIELD(linkage_type));
  if (linkage_type == kMobileHandover) {
    Variant(s, FIELD(mobile_handover_info));
  } else if (linkage_type == kEvent) {
    Variant(s, FIELD(event_linkage_info));
  } else if (linkage_type >= kFirstExtendedEvent && linkage_type <= kLastExtendedEvent) {
    Variant(s, FIELD(extended_event_linkage_info));
  }
  s.Rest(FIELD(private_data_byte));
}

}  // namespace bitstream
