#include "bitstream/mpeg2s/psi/psi_kinds.h"

#include "bitstream/mpeg2s/ait/application_information_section.h"
#include "bitstream/mpeg2s/dvb/network_sections.h"
#include "bitstream/mpeg2s/dvb/satellite_access_section.h"
#include "bitstream/mpeg2s/dvb/service_sections.h"
#include "bitstream/mpeg2s/dvb/time_sections.h"
#include "bitstream/mpeg2s/psi/program_map_section.h"
#include "bitstream/mpeg2s/psi/psi_sections.h"
#include "bitstream/mpeg2s/psi/table_events.h"

namespace bitstream {
namespace {

using Psi = ProgramSpecificInformation;
using Sdt = ServiceDescriptionSection;
using Eit = EventInformationSection;
using Ait = ApplicationInformationSection;
using Sat = SatelliteAccessSection;

constexpr uint8_t kScheduleTableIds = 16;

template <class T>
constexpr PsiKind::Class kUnkeyed{&typeid(T)};

template <class T, auto... kFields>
constexpr PsiKind::Class Keyed(std::array<const char*, 3> names) {
  return {&typeid(T), names, [](const Section& section) { return PsiKey{static_cast<const T&>(section).*kFields...}; }};
}

constexpr auto kPmt = Keyed<ProgramMapSection, &ProgramMapSection::program_number>({"program_number"});
constexpr auto kNit = Keyed<NetworkInformationSection, &NetworkInformationSection::network_id>({"network_id"});
constexpr auto kBat = Keyed<BouquetAssociationSection, &BouquetAssociationSection::bouquet_id>({"bouquet_id"});
constexpr auto kAit = Keyed<Ait, &Ait::application_type>({"application_type"});
constexpr auto kSat = Keyed<Sat, &Sat::satellite_table_id, &Sat::table_count>({"satellite_table_id", "table_count"});
constexpr auto kSdt =
    Keyed<Sdt, &Sdt::original_network_id, &Sdt::transport_stream_id>({"original_network_id", "transport_stream_id"});
constexpr auto kEit = Keyed<Eit, &Eit::original_network_id, &Eit::transport_stream_id, &Eit::service_id>(
    {"original_network_id", "transport_stream_id", "service_id"});

#define MAPS(member)                             \
  {                                              \
    .maps = [](Psi& psi) { return &psi.member; } \
  }
#define LATEST_EVENTS(name) \
  { SR_EVENT_TS_##name##_RECEIVED, SR_EVENT_TS_##name##_CHANGED }
#define EVENTS(name) \
  { SR_EVENT_TS_##name##_RECEIVED, SR_EVENT_TS_##name##_CHANGED, SR_EVENT_TS_##name##_COMPLETE }

// clang-format off
constexpr PsiKind kKinds[] = {
    {TABLE_ID_program_association_section, kTablePat, kUnkeyed<ProgramAssociationSection>,
     {.table = &Psi::pat}, "/PAT", EVENTS(PAT)},
    {TABLE_ID_conditional_access_section, kTableCat, kUnkeyed<CA_section>,
     {.table = &Psi::cat}, "/CAT", EVENTS(CAT)},
    {TABLE_ID_TS_program_map_section, kTablePmt, kPmt,
     MAPS(pmt), "/PMT", EVENTS(PMT)},
    {TABLE_ID_TS_description_section, kTableTsdt, kUnkeyed<TsDescriptionSection>,
     {.table = &Psi::tsdt}, "/TSDT", EVENTS(TSDT)},

    {TABLE_ID_network_information_section_actual, kTableNitActual, kNit,
     MAPS(nit[Psi::kActual]), "/NIT/actual", EVENTS(NIT_ACTUAL)},
    {TABLE_ID_service_description_section_actual, kTableSdtActual, kSdt,
     MAPS(sdt[Psi::kActual]), "/SDT/actual", EVENTS(SDT_ACTUAL)},
    {TABLE_ID_event_information_section_actual_pf, kTableEitPfActual, kEit,
     MAPS(eit_pf[Psi::kActual]), "/EIT/pf/actual", EVENTS(EIT_PF_ACTUAL)},
    {TABLE_ID_event_information_section_actual_sched, kTableEitScheduleActual, kEit,
     MAPS(eit_schedule[0]), "/EIT/schedule/actual", EVENTS(EIT_SCHEDULE_ACTUAL), kScheduleTableIds},

    {TABLE_ID_network_information_section_other, kTableNitOther, kNit,
     MAPS(nit[Psi::kOther]), "/NIT/other", EVENTS(NIT_OTHER)},
    {TABLE_ID_service_description_section_other, kTableSdtOther, kSdt,
     MAPS(sdt[Psi::kOther]), "/SDT/other", EVENTS(SDT_OTHER)},
    {TABLE_ID_event_information_section_other_pf, kTableEitPfOther, kEit,
     MAPS(eit_pf[Psi::kOther]), "/EIT/pf/other", EVENTS(EIT_PF_OTHER)},
    {TABLE_ID_event_information_section_other_sched, kTableEitScheduleOther, kEit,
     MAPS(eit_schedule[kScheduleTableIds]), "/EIT/schedule/other", EVENTS(EIT_SCHEDULE_OTHER), kScheduleTableIds},

    {TABLE_ID_bouquet_association_section, kTableBat, kBat,
     MAPS(bat), "/BAT", EVENTS(BAT)},
    {TABLE_ID_time_date_section, kTableTdt, kUnkeyed<TimeDateSection>,
     {.latest = &Psi::tdt}, "/TDT", LATEST_EVENTS(TDT)},
    {TABLE_ID_time_offset_section, kTableTot, kUnkeyed<TimeOffsetSection>,
     {.latest = &Psi::tot}, "/TOT", LATEST_EVENTS(TOT)},
    {TABLE_ID_application_information_section, kTableAit, kAit,
     MAPS(ait), "/AIT", {}},
    {TABLE_ID_satellite_access_section, kTableSat, kSat,
     MAPS(sat), nullptr, EVENTS(SAT)},
    {TABLE_ID_running_status_section, 0, kUnkeyed<RunningStatusSection>,
     {.latest = &Psi::rst}, nullptr, LATEST_EVENTS(RST)},
};
// clang-format on

}  // namespace

std::span<PsiTableMap> PsiKind::Maps(Psi& psi) const {
  return place.maps ? std::span(place.maps(psi), table_id_count) : std::span<PsiTableMap>();
}

PsiTable& PsiKind::TableOf(Psi& psi, const Section& section) const {
  return place.table ? psi.*place.table : Maps(psi)[section.table_id - table_id][section_class.key(section)];
}

std::vector<Section*> PsiKind::CurrentSections(const Psi& psi) const {
  if (place.table) return (psi.*place.table).current.All<Section>();
  std::vector<Section*> sections;
  if (place.latest && psi.*place.latest) sections.push_back((psi.*place.latest).get());
  for (const PsiTableMap& map : Maps(psi)) {
    for (const auto& [key, table] : map) {
      for (Section* section : table.current.All<Section>()) sections.push_back(section);
    }
  }
  return sections;
}

std::span<const PsiKind> PsiKinds() { return kKinds; }

const PsiKind* FindPsiKind(const Section& section) {
  for (const PsiKind& kind : kKinds) {
    const int index = section.table_id - kind.table_id;
    if (index >= 0 && index < kind.table_id_count && kind.Accepts(section)) return &kind;
  }
  return nullptr;
}

}  // namespace bitstream
