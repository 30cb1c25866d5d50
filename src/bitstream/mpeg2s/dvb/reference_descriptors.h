// Services that are made of others: near video on demand, mosaics and announcements (EN 300 468, 6.2).
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

/// The time-shifted copies of a near-video-on-demand service.
struct NvodReferenceDescriptor : DescriptorOf<NvodReferenceDescriptor, TAG_NVOD_reference_descriptor> {
  struct Service {
    static constexpr unsigned kSize = 6;

    uint16_t transport_stream_id{};
    uint16_t original_network_id{};
    uint16_t service_id{};
    bool operator==(const Service&) const = default;
  };

  std::vector<Service> services;

  void Syntax(Pass& s) override;
  bool operator==(const NvodReferenceDescriptor&) const = default;
};

/// The service that this one is a copy of.
struct TimeShiftedServiceDescriptor : DescriptorOf<TimeShiftedServiceDescriptor, TAG_time_shifted_service_descriptor> {
  uint16_t reference_service_id{};

  void Syntax(Pass& s) override;
  bool operator==(const TimeShiftedServiceDescriptor&) const = default;
};

/// The event that this one is a copy of.
struct TimeShiftedEventDescriptor : DescriptorOf<TimeShiftedEventDescriptor, TAG_time_shifted_event_descriptor> {
  uint16_t reference_service_id{};
  uint16_t reference_event_id{};

  void Syntax(Pass& s) override;
  bool operator==(const TimeShiftedEventDescriptor&) const = default;
};

/// A picture divided into cells, each of which leads to a bouquet, a service or an event.
struct MosaicDescriptor : DescriptorOf<MosaicDescriptor, TAG_mosaic_descriptor> {
  struct Cell {
    /// Values of `cell_linkage_info`.
    enum : uint8_t { kBouquet = 1, kService = 2, kOtherMosaic = 3, kEvent = 4 };

    uint8_t logical_cell_id{};
    uint8_t logical_cell_presentation_info{};
    uint8_t elementary_cell_field_length{};
    std::vector<uint8_t> elementary_cell_ids;
    uint8_t cell_linkage_info{};
    uint16_t bouquet_id{};
    uint16_t original_network_id{};
    uint16_t transport_stream_id{};
    uint16_t service_id{};
    uint16_t event_id{};

    void Syntax(Pass& s);
    bool operator==(const Cell&) const = default;
  };

  uint8_t mosaic_entry_point{};
  uint8_t number_of_horizontal_elementary_cells{};
  uint8_t number_of_vertical_elementary_cells{};
  std::vector<Cell> cells;

  /// One cell from the cursor on, as the cell loop reads each.
  static Result ReadCell(BitstreamContext& context, Cell& cell);
  /// One cell alone, in the scope "cell", as the descriptor's Visit shows each.
  static Result VisitCell(BitstreamContext& context, Cell& cell);

  void Syntax(Pass& s) override;
  bool operator==(const MosaicDescriptor&) const = default;
};

/// The kinds of spoken announcement that a service supports, and where each is carried.
struct AnnouncementSupportDescriptor
    : DescriptorOf<AnnouncementSupportDescriptor, TAG_announcement_support_descriptor> {
  struct Announcement {
    /// Values of `reference_type`.
    enum : uint8_t { kUsualAudio = 0, kSeparateAudio = 1, kOtherService = 2, kOtherTransportStream = 3 };

    uint8_t announcement_type{};
    uint8_t reference_type{};
    uint16_t original_network_id{};
    uint16_t transport_stream_id{};
    uint16_t service_id{};
    uint8_t component_tag{};

    void Syntax(Pass& s);
    bool operator==(const Announcement&) const = default;
  };

  uint16_t announcement_support_indicator{};
  std::vector<Announcement> announcements;

  /// One announcement from the cursor on, as the announcement loop reads each.
  static Result ReadAnnouncement(BitstreamContext& context, Announcement& announcement);

  void Syntax(Pass& s) override;
  bool operator==(const AnnouncementSupportDescriptor&) const = default;
};

}  // namespace bitstream
