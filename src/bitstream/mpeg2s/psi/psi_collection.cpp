#include "bitstream/mpeg2s/psi/psi_collection.h"

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

#include "bitstream/common/log_sources.h"
#include "bitstream/mpeg2s/psi/psi_json.h"
#include "bitstream/mpeg2s/psi/psi_kinds.h"
#include "bitstream/mpeg2s/psi/psi_sections.h"
#include "bitstream/registry/section_factory.h"
#include "logging/log.h"

#define LOG_INVALID(...) QLOG_AT(logging::kError, 0, "", log_sources::kMpeg2sHeaders, "IsValid", __VA_ARGS__)

namespace bitstream {
namespace {

using Psi = ProgramSpecificInformation;

/// Where DVB carries the NIT (EN 300 468, 5.1.3).
constexpr uint16_t kDvbNetworkPid = 0x0010;
constexpr uint32_t kMandatoryDvbTables = kMandatoryTables | kTableTdt | kTableNitActual | kTableSdtActual;

void Store(Psi& psi, std::shared_ptr<Section> section) {
  const PsiKind* kind = FindPsiKind(*section);
  if (!kind || !kind->json_path) return;
  psi.table_mask |= kind->bit;
  if (kind->place.latest) {
    psi.*kind->place.latest = std::move(section);
    return;
  }
  PsiTableVersion& current = kind->TableOf(psi, *section).current;
  if (kind->bit == kTablePmt && !current.sections.empty()) return;
  AddSection(current, std::move(section));
}

Result Walk(const Psi& psi, Result (IStream::*operation)(BitstreamContext&), BitstreamContext& context) {
  for (const PsiKind& kind : PsiKinds()) {
    if (!kind.IsShownBy(psi) || kind.bit == kTableAit) continue;
    for (Section* section : kind.CurrentSections(psi)) {
      if (const Result result = (section->*operation)(context)) return result;
    }
  }
  return kOk;
}

bool HasNetworkTables(const Psi& psi, uint16_t pid) {
  if (pid == kDvbNetworkPid && !HasTables(psi.table_mask, kMandatoryDvbTables)) {
    LOG_INVALID("There are no mandatory DVB SI tables");
    return false;
  }
  const PsiTableMap& nit = psi.nit[Psi::kActual];
  if (nit.empty() || nit.begin()->second.current.sections.empty()) {
    LOG_INVALID("NIT PID 0x%X(%d) not found", pid, pid);
    return false;
  }
  return true;
}

bool HasTablesListedIn(const Psi& psi, const ProgramAssociationSection& pat) {
  std::set<uint16_t> seen;
  for (const auto& program : pat.programs) {
    const uint16_t number = program.program_number;
    const uint16_t pid = program.program_map_PID;
    if (number == 0 && !HasNetworkTables(psi, pid)) return false;
    if (!seen.insert(number).second) {
      LOG_INVALID("Program duplicate %d PID 0x%X(%d)", number, pid, pid);
      return false;
    }
    if (number != 0 && !psi.pmt.contains({number})) {
      LOG_INVALID("PMT[%d] PID 0x%X(%d) not found", number, pid, pid);
      return false;
    }
  }
  return true;
}

/// The same keys, and under each the same `view` of the current version.
bool EqualCurrent(const PsiTableMap& a, const PsiTableMap& b, auto view) {
  return std::ranges::equal(a, b, [&](const auto& x, const auto& y) {
    return x.first == y.first && std::invoke(view, x.second.current) == std::invoke(view, y.second.current);
  });
}

}  // namespace

Result Psi::Read(BitstreamContext& context) {
  *this = {};
  while (BytesLeft(context) > 0) {
    const uint8_t* const start = context.cursor;
    std::shared_ptr<Section> section = CreateSection(context);
    if (context.cursor == start) break;
    if (section && (!section->section_syntax_indicator || section->current_next_indicator)) {
      Store(*this, std::move(section));
    }
  }
  program_count = pmt.size();
  return kOk;
}

Result Psi::Write(BitstreamContext& context) { return Walk(*this, &IStream::Write, context); }
Result Psi::Measure(BitstreamContext& context) { return Walk(*this, &IStream::Measure, context); }

Result Psi::Visit(BitstreamContext& context) {
  if (context.mode == VisitMode::kJsonWrite) return PsiToJsonTree(context, *this);
  if (context.mode == VisitMode::kJsonRead) return ReadPsiFromJson(&context, *this);
  return Walk(*this, &IStream::Visit, context);
}

bool Psi::IsValid() const {
  if (!HasTables(table_mask, kMandatoryTables)) {
    LOG_INVALID("There are no mandatory PSI tables");
    return false;
  }
  return std::ranges::all_of(pat.current.All<ProgramAssociationSection>(),
                             [this](const auto* section) { return HasTablesListedIn(*this, *section); });
}

bool Psi::operator==(const Psi& other) const {
  const auto tables = [](const Psi& p) {
    return std::tie(p.pat, p.cat, p.pmt, p.tsdt, p.nit, p.bat, p.sdt, p.eit_pf, p.eit_schedule, p.tot, p.tdt, p.ait);
  };
  return tables(*this) == tables(other);
}

bool EqualCurrentTables(const Psi& a, const Psi& b) {
  constexpr std::identity kWhole;
  return a.pat.current == b.pat.current && a.cat.current == b.cat.current && a.tsdt.current == b.tsdt.current &&
         EqualCurrent(a.pmt, b.pmt, &PsiTableVersion::sections) &&
         EqualCurrent(a.nit[Psi::kActual], b.nit[Psi::kActual], kWhole) && EqualCurrent(a.bat, b.bat, kWhole) &&
         EqualCurrent(a.sdt[Psi::kActual], b.sdt[Psi::kActual], kWhole);
}

}  // namespace bitstream
