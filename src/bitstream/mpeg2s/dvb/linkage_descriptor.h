// A link to a service that has more to offer on a network, a bouquet, a service or an event (EN 300 468, 6.2.19).
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

struct LinkageDescriptor : DescriptorOf<LinkageDescriptor, TAG_linkage_descriptor> {
  /// The values of `linkage_type` that put one of the three records on the wire.
  enum : uint8_t { kMobileHandover = 0x08, kEvent = 0x0D, kFirstExtendedEvent = 0x0E, kLastExtendedEvent = 0x1F };

  struct MobileHandoverInfo {
    uint8_t hand_over_type{};
    uint8_t origin_type{};
    uint16_t network_id{};
    uint16_t initial_service_id{};

    void Syntax(Pass& s);
    bool operator==(const MobileHandoverInfo&) const = default;
  };

  struct EventLinkageInfo {
    uint16_t target_event_id{};
    uint8_t target_listed{};
    uint8_t event_simulcast{};

    void Syntax(Pass& s);
    bool operator==(const EventLinkageInfo&) const = default;
  };

  /// One link of an extended event linkage.
  struct Entry {
    uint16_t target_event_id{};
    uint8_t target_listed{};
    uint8_t event_simulcast{};
    uint8_t link_type{};
    uint8_t target_id_type{};
    uint8_t original_network_id_flag{};
    uint8_t service_id_flag{};
    uint16_t user_defined_id{};
    uint16_t target_transport_stream_id{};
    uint16_t target_original_network_id{};
    uint16_t target_service_id{};

    void Syntax(Pass& s);
    bool operator==(const Entry&) const = default;
  };

  struct ExtendedEventLinkageInfo {
    uint8_t loop_length{};
    std::vector<Entry> entries;

    void Syntax(Pass& s);
    bool operator==(const ExtendedEventLinkageInfo&) const = default;
  };

  uint16_t transport_stream_id{};
  uint16_t original_network_id{};
  uint16_t service_id{};
  uint8_t linkage_type{};
  MobileHandoverInfo mobile_handover_info;
  EventLinkageInfo event_linkage_info;
  ExtendedEventLinkageInfo extended_event_linkage_info;
  std::vector<uint8_t> private_data_byte;

  LinkageDescriptor() = default;
  LinkageDescriptor(uint8_t length, uint16_t stream_id, uint16_t network_id, uint16_t service, uint8_t type,
                    std::vector<uint8_t> private_data)
      : DescriptorOf(length),
        transport_stream_id(stream_id),
        original_network_id(network_id),
        service_id(service),
        linkage_type(type),
        private_data_byte(std::move(private_data)) {}

  /// One extended event linkage entry from the cursor on, as the entry loop reads each.
  static Result ReadEntry(BitstreamContext& context, Entry& entry);
  /// One such entry alone, in the scope "entry", as the descriptor's Visit shows each.
  static Result VisitEntry(BitstreamContext& context, Entry& entry);

  void Syntax(Pass& s) override;
  bool operator==(const LinkageDescriptor&) const = default;
};

}  // namespace bitstream
