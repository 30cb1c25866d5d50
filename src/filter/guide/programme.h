// The events of one service, gathered from its EIT sections.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "spl/ts/si_tables.h"

namespace DMX_IGD {

/// Names a service or, with an event_id, one of its events.
struct GuideId {
  uint16_t original_network_id = 0;
  uint16_t transport_stream_id = 0;
  uint16_t service_id = 0;
  uint16_t event_id = 0;

  /// "1:2:3" and "1:2:3:4".
  std::string ServiceText() const;
  std::string EventText() const;
  bool operator==(const GuideId&) const = default;
};

/// Nothing unless the text has the three colons of an event's identifier.
std::optional<GuideId> ParseGuideId(const std::string& text);

class GD_Programm {
 public:
  /// The texts are the broadcast bytes.
  struct Event {
    uint8_t table_id = 0;
    std::string name;
    std::string text;
    std::string language;  ///< ISO 639-2.
    uint64_t start_time = 0;
    uint32_t duration = 0;
  };

  explicit GD_Programm(const SPL_TS::TSTableEIT& first_section)
      : id_{first_section.original_network_id, first_section.transport_stream_id, first_section.table_id_extension} {}

  /// Returns the events that were not known. A new version of a table first removes that table's events.
  std::vector<GuideId> AddEvents(const SPL_TS::TSTableEIT& section);
  /// Every table that has been seen has run from its first section to its last.
  bool IsComplete() const;

  const std::map<uint16_t, Event>& events() const { return events_; }
  GuideId IdOf(uint16_t event_id) const {
    return {id_.original_network_id, id_.transport_stream_id, id_.service_id, event_id};
  }

 private:
  struct TableState {
    uint8_t version = 0;
    bool first_section_seen = false;
    bool complete = false;
  };

  void RemoveEventsOfTable(uint8_t table_id);

  GuideId id_;
  std::map<uint16_t, Event> events_;
  std::map<uint8_t, TableState> tables_;
};

}  // namespace DMX_IGD
