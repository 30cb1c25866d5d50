// The service description, event information and running status sections (EN 300 468, 5.2.3, 5.2.4 and 5.2.7).
// Twin, for the SDT and EIT, of spl/ts/si_tables.h: that one reads what the guide needs, this one the whole syntax
// to print and write.
#pragma once

#include "bitstream/mpeg2s/dvb/si_section.h"

namespace bitstream {

/// The SDT of this transport stream (table_id 0x42) or of another (0x46).
struct ServiceDescriptionSection : SiSectionOf<ServiceDescriptionSection, TABLE_ID_service_description_section_actual> {
  struct Service {
    uint16_t service_id{};
    uint8_t EIT_schedule_flag{};
    uint8_t EIT_present_following_flag{};
    uint8_t running_status{};
    uint8_t free_CA_mode{};
    uint16_t descriptors_length{};
    DescriptorList descriptors;
    bool operator==(const Service&) const = default;
  };

  uint16_t transport_stream_id{};
  uint16_t original_network_id{};
  std::vector<Service> services;

  ServiceDescriptionSection() = default;
  ServiceDescriptionSection(uint16_t stream_id, uint8_t version, uint8_t current, uint8_t number, uint8_t last_number,
                            uint16_t network_id, std::vector<Service> entries);
  ServiceDescriptionSection(uint16_t length, uint16_t stream_id, uint8_t version, uint8_t current, uint8_t number,
                            uint8_t last_number, uint16_t network_id, std::vector<Service> entries, uint32_t crc);

  /// One service from the cursor on, its descriptors scoped by this section's table_id.
  Result ReadService(BitstreamContext& context, Service& service) const;
  /// One service alone, in the scope "service", as the section's Visit shows each.
  Result VisitService(BitstreamContext& context, Service& service) const;

  void Syntax(Pass& s) override;
  bool operator==(const ServiceDescriptionSection&) const = default;

 private:
  void ServiceSyntax(Pass& s, Service& service) const;
};

/// Any EIT (table_id 0x4E to 0x6F): present/following or schedule, of this transport stream or of another.
struct EventInformationSection : SiSectionOf<EventInformationSection, TABLE_ID_event_information_section_actual_pf> {
  struct Event {
    uint16_t event_id{};
    uint64_t start_time{};  ///< See `kUtcTimeBits`.
    uint32_t duration{};    ///< Six BCD digits, hhmmss.
    uint8_t running_status{};
    uint8_t free_CA_mode{};
    uint16_t descriptors_length{};
    DescriptorList descriptors;
    bool operator==(const Event&) const = default;
  };

  uint16_t service_id{};
  uint16_t transport_stream_id{};
  uint16_t original_network_id{};
  uint8_t segment_last_section_number{};
  uint8_t last_table_id{};
  std::vector<Event> events;

  EventInformationSection() = default;
  EventInformationSection(uint16_t service, uint8_t version, uint8_t current, uint8_t number, uint8_t last_number,
                          uint16_t stream_id, uint16_t network_id, uint8_t segment_last_number, uint8_t last_table,
                          std::vector<Event> entries);
  EventInformationSection(uint16_t length, uint16_t service, uint8_t version, uint8_t current, uint8_t number,
                          uint8_t last_number, uint16_t stream_id, uint16_t network_id, uint8_t segment_last_number,
                          uint8_t last_table, std::vector<Event> entries, uint32_t crc);

  /// One event from the cursor on, its descriptors scoped by this section's table_id.
  Result ReadEvent(BitstreamContext& context, Event& event) const;
  /// One event alone, in the scope "event", as the section's Visit shows each.
  Result VisitEvent(BitstreamContext& context, Event& event) const;

  void Syntax(Pass& s) override;
  /// Leaves out `segment_last_section_number` and `last_table_id`.
  bool operator==(const EventInformationSection& other) const;

 private:
  void EventSyntax(Pass& s, Event& e) const;
};

/// The RST.
struct RunningStatusSection : SiSectionOf<RunningStatusSection, TABLE_ID_running_status_section, 0> {
  struct RunningStatusEntry {
    static constexpr unsigned kSize = 9;

    uint16_t transport_stream_id{};
    uint16_t original_network_id{};
    uint16_t service_id{};
    uint16_t event_id{};
    uint8_t running_status{};
    bool operator==(const RunningStatusEntry&) const = default;
  };

  std::vector<RunningStatusEntry> running_status_loop;

  void Syntax(Pass& s) override;
  bool operator==(const RunningStatusSection&) const = default;
};

}  // namespace bitstream
