/*
 * Gives the display name and the default repetition rate for a table_id. Both public functions go
 * through FindTable, which searches one constant list and falls back to a generic entry, so an
 * unknown id still gets a name and a rate of 0. The names are string literals and need no freeing.
 */
#include "bitstream/mpeg2s/psi/table_id.h"

namespace bitstream {
namespace {

// Covers the ids from first to last, both included. A row that names no last covers a single id,
// because the default copies first; this relies on first being declared before it.
struct TableInfo {
  uint8_t first;
  const char* name;
  uint32_t repetition_rate = 0;
  uint8_t last = first;
};

// Not part of kTables, so its id is never matched against; it is the answer for an id that no row
// covers.
constexpr TableInfo kUnknownTable = {TABLE_ID_Forbidden, "Unknown section"};
// No two rows overlap, so their order does not affect the result. A row without a number has the
// rate 0.
constexpr TableInfo kTables[] = {
    {TABLE_ID_program_association_section, "PAT", 450},
    {TABLE_ID_conditional_access_section, "CAT", 450},
    {TABLE_ID_TS_program_map_section, "PMT", 450},
    {TABLE_ID_TS_description_section, "TSDT", 9000},
    {TABLE_ID_DSMCC_MPE_data_section, "DSM-CC section containing MPE data"},
    {TABLE_ID_DSMCC_UN_message_section, "DSM-CC section containing UN messages except Download Data messages"},
    {TABLE_ID_DSMCC_download_data_section, "DSM-CC section containing Download Data messages"},
    {TABLE_ID_DSMCC_stream_descriptors_section, "DSM-CC section containing stream descriptors"},
    {TABLE_ID_datagram_section, "MPE Datagram"},
    {TABLE_ID_network_information_section_actual, "NIT actual", 9000},
    {TABLE_ID_network_information_section_other, "NIT other", 9000},
    {TABLE_ID_service_description_section_actual, "SDT actual", 1800},
    {TABLE_ID_service_description_section_other, "SDT other", 9000},
    {TABLE_ID_bouquet_association_section, "BAT", 9000},
    {TABLE_ID_satellite_access_section, "SAT"},
    {TABLE_ID_event_information_section_actual_pf, "EIT p/f actual", 1800},
    {TABLE_ID_event_information_section_other_pf, "EIT p/f other", 9000},
    {TABLE_ID_event_information_section_actual_sched, "EIT schedule actual", 9000,
     TABLE_ID_event_information_section_actual_sched_last},
    {TABLE_ID_event_information_section_other_sched, "EIT schedule other", 9000,
     TABLE_ID_event_information_section_other_sched_last},
    {TABLE_ID_time_date_section, "TDT", 27000},
    {TABLE_ID_running_status_section, "RST"},
    {TABLE_ID_time_offset_section, "TOT", 27000},
    {TABLE_ID_application_information_section, "AIT"},
    {TABLE_ID_discontinuity_information_section, "DIT"},
    {TABLE_ID_selection_information_section, "SIT"},
    {TABLE_ID_splice_info_section, "Splice info section"},
};

const TableInfo& FindTable(uint8_t table_id) {
  for (const TableInfo& table : kTables) {
    // 0x57 lies within 0x50 to 0x5F and gives "EIT schedule actual"; 0x43 falls between the rows
    // for 0x42 and 0x46 and gets the unknown entry. The reference stays valid, as the rows are
    // static.
    if (table.first <= table_id && table_id <= table.last) return table;
  }
  return kUnknownTable;
}

}  // namespace

const char* SectionTableName(uint8_t table_id) { return FindTable(table_id).name; }

uint32_t DefaultRepetitionRate(uint8_t table_id) { return FindTable(table_id).repetition_rate; }

}  // namespace bitstream
