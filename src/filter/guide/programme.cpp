/*
 * Keeps the events of one service and tracks, for each EIT table, which version is held and
 * whether it has run through. AddEvents drives both; the identifiers it returns can be turned to
 * text and parsed back.
 */
#include "filter/guide/programme.h"

#include <algorithm>
#include <cstdlib>

#include "platform/text.h"
#include "spl/ts/si_descriptors.h"

namespace DMX_IGD {

std::string GuideId::ServiceText() const {
  return platform::Format("%d:%d:%d", original_network_id, transport_stream_id, service_id);
}

std::string GuideId::EventText() const { return ServiceText() + platform::Format(":%d", event_id); }

// For "1:2:3:4" the fields start at 0, 2, 4 and 6, and strtoll stops at each colon by itself.
// After the last field `find` gives npos, and adding 1 wraps to 0, which is no longer used. A
// field without digits reads as 0.
std::optional<GuideId> ParseGuideId(const std::string& text) {
  if (text.size() < 4 || std::ranges::count(text, ':') < 3) return std::nullopt;
  GuideId id;
  size_t start = 0;
  for (uint16_t* field : {&id.original_network_id, &id.transport_stream_id, &id.service_id, &id.event_id}) {
    *field = static_cast<uint16_t>(std::strtoll(&text[start], nullptr, 10));
    start = text.find(':', start) + 1;
  }
  return id;
}

std::vector<GuideId> GD_Programm::AddEvents(const SPL_TS::TSTableEIT& section) {
  TableState& table = tables_.try_emplace(section.table_id, section.version_number).first->second;
  // Differs only for a table seen before, as a new one has just taken this version. The reset also
  // clears both flags, so completeness is earned again.
  if (table.version != section.version_number) {
    RemoveEventsOfTable(section.table_id);
    table = {section.version_number};
  }
  const bool is_last = section.section_number == section.last_section_number;
  // Reception may begin in mid-table: with sections 0 to 3 arriving as 2, 3, 0, 1, 2, 3, the first
  // 3 does not count and the second completes the table. A table whose only section is 0 completes
  // at once.
  table.first_section_seen |= section.section_number == 0;
  table.complete |= table.first_section_seen && is_last;

  std::vector<GuideId> added;
  for (const auto& entry : section.entries) {
    // An event already held stays as it is, and stays with the table that first brought it.
    if (events_.contains(entry.event_id)) continue;
    SPL_TS::TSTableEIT_Descriptors digest;
    digest.Parse(entry.descriptors);
    events_[entry.event_id] = {section.table_id, digest.event_name, digest.text,
                               digest.language,  entry.start_time,  entry.duration};
    added.push_back(IdOf(entry.event_id));
  }
  return added;
}

// True when there are no tables, but OnEIT asks only after AddEvents has entered one.
bool GD_Programm::IsComplete() const {
  return std::ranges::all_of(tables_, [](const auto& table) { return table.second.complete; });
}

void GD_Programm::RemoveEventsOfTable(uint8_t table_id) {
  std::erase_if(events_, [table_id](const auto& event) { return event.second.table_id == table_id; });
}

}  // namespace DMX_IGD
