// The table_id values of ISO/IEC 13818-1 and -6, EN 300 468, TS 102 809 and SCTE 35.
#pragma once

#include <cstdint>

namespace bitstream {

enum TableId : uint8_t {
  TABLE_ID_program_association_section = 0x00,
  TABLE_ID_conditional_access_section = 0x01,
  TABLE_ID_TS_program_map_section = 0x02,
  TABLE_ID_TS_description_section = 0x03,
  TABLE_ID_DSMCC_MPE_data_section = 0x3A,
  TABLE_ID_DSMCC_UN_message_section = 0x3B,
  TABLE_ID_DSMCC_download_data_section = 0x3C,
  TABLE_ID_DSMCC_stream_descriptors_section = 0x3D,
  TABLE_ID_datagram_section = 0x3E,
  TABLE_ID_network_information_section_actual = 0x40,
  TABLE_ID_network_information_section_other = 0x41,
  TABLE_ID_service_description_section_actual = 0x42,
  TABLE_ID_service_description_section_other = 0x46,
  TABLE_ID_bouquet_association_section = 0x4A,
  TABLE_ID_satellite_access_section = 0x4D,
  TABLE_ID_event_information_section_actual_pf = 0x4E,
  TABLE_ID_event_information_section_other_pf = 0x4F,
  TABLE_ID_event_information_section_actual_sched = 0x50,
  TABLE_ID_event_information_section_actual_sched_last = 0x5F,
  TABLE_ID_event_information_section_other_sched = 0x60,
  TABLE_ID_event_information_section_other_sched_last = 0x6F,
  TABLE_ID_time_date_section = 0x70,
  TABLE_ID_running_status_section = 0x71,
  TABLE_ID_time_offset_section = 0x73,
  TABLE_ID_application_information_section = 0x74,
  TABLE_ID_discontinuity_information_section = 0x7E,
  TABLE_ID_selection_information_section = 0x7F,
  TABLE_ID_splice_info_section = 0xFC,
  TABLE_ID_Forbidden = 0xFF,
};

/// "PAT", "EIT schedule actual" and so on.
const char* SectionTableName(uint8_t table_id);

/// How often a table is repeated unless told otherwise, in milliseconds; 0 if nothing is known.
uint32_t DefaultRepetitionRate(uint8_t table_id);

}  // namespace bitstream
