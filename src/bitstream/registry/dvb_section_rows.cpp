/*
 * Ties the DVB service information sections to the table_ids they serve.
 */
#include "bitstream/mpeg2s/dvb/network_sections.h"
#include "bitstream/mpeg2s/dvb/partial_stream_sections.h"
#include "bitstream/mpeg2s/dvb/service_sections.h"
#include "bitstream/mpeg2s/dvb/time_sections.h"
#include "bitstream/registry/row.h"

namespace bitstream {

Rows DvbSectionRows() {
  // Classes with two single ids have a row for each, so any ids between them stay free, while the
  // event section has a range, 0x4E to 0x6F, that fills 34 slots from one row.
  static constexpr Row kRows[] = {
      RowOf<NetworkInformationSection>(),
      RowOf<NetworkInformationSection>(TABLE_ID_network_information_section_other),
      RowOf<ServiceDescriptionSection>(),
      RowOf<ServiceDescriptionSection>(TABLE_ID_service_description_section_other),
      RowOf<BouquetAssociationSection>(),
      RowOf<EventInformationSection>(TABLE_ID_event_information_section_actual_pf,
                                     TABLE_ID_event_information_section_other_sched_last),
      RowOf<TimeDateSection>(),
      RowOf<RunningStatusSection>(),
      RowOf<TimeOffsetSection>(),
      RowOf<DiscontinuityInformationSection>(),
      RowOf<SelectionInformationSection>(),
  };
  return kRows;
}

}  // namespace bitstream
