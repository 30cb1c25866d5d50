// Sections: from the payloads of their packets into the collection of tables.
#include <algorithm>

#include "bitstream/mpeg2s/descriptors/basic_descriptors.h"
#include "bitstream/readers/ts/ts_stream_reader.h"
#include "bitstream/registry/section_factory.h"

namespace bitstream::stream_reader::ts {
namespace {

/// The PAT and the PMTs are marked by what their changes bring, and the TSDT is never marked.
constexpr uint32_t kNotMarkedOnArrival = kTablePat | kTablePmt | kTableTsdt;
// A change in one of these reruns the search for service names, since the tables can arrive in any
// order.
constexpr uint32_t kTablesBehindServiceNames = kTablePat | kTablePmt | kTableNitActual | kTableSdtActual;

uint64_t CountPrograms(const PsiTableVersion& pat) {
  uint64_t count = 0;
  for (const auto* section : pat.All<ProgramAssociationSection>()) {
    // Number 0 marks the network PID and is no programme.
    count += std::ranges::count_if(section->programs, [](const auto& entry) { return entry.program_number != 0; });
  }
  return count;
}

}  // namespace

// Needs a payload of at least one byte when a unit starts, because the pointer_field is read
// unchecked. Sections may span packets, and a packet may hold several.
void TsStreamReader::AssembleSections(TsPidState& state, Bytes payload) {
  std::vector<uint8_t>& buffer = state.unit_buffer;
  if (state.packet.payload_unit_start_indicator) {
    // In a payload of 184 bytes with a pointer_field of 20, the first 20 of the 183 bytes behind
    // it end the pending section, and the other 163 begin with a new one.
    const size_t pointer_field = payload.front();
    payload = payload.subspan(1);
    // It may span all that follows, when the packet only ends the pending section.
    if (pointer_field > payload.size()) return;
    // With an empty buffer the beginning of that section was never stored, so its tail is dropped.
    if (!buffer.empty()) FinishPendingSection(state, payload.first(pointer_field));
    payload = payload.subspan(pointer_field);
  }
  buffer.insert(buffer.end(), payload.begin(), payload.end());

  BitstreamContext context = SectionContext(state);
  SkipStuffingBytes(context);
  // Each round takes one section, until the bytes left hold no complete one or a section cannot be
  // read.
  Result result = kOk;
  while (result == kOk) result = OnSection(state, context);
  if (IsFailure(result)) return FailUnit(state);
  // What was consumed goes; the beginning of an incomplete section stays for the next packet.
  buffer.erase(buffer.begin(), buffer.begin() + (context.cursor - context.begin));
}

void TsStreamReader::FinishPendingSection(TsPidState& state, Bytes tail) {
  state.unit_buffer.insert(state.unit_buffer.end(), tail.begin(), tail.end());
  BitstreamContext context = SectionContext(state);
  // No more bytes will come for this section, so here even kNotEnoughData is an error.
  if (OnSection(state, context) != kOk) {
    Raise(SR_EVENT_TS_SECTION_ERROR);
    if (state.parser) state.parser->Reset();
    if (state.nested) state.nested->Reset();
  }
  // Cleared on success and failure alike, since the new section has to begin at the front of the
  // buffer.
  state.unit_buffer.clear();
}

BitstreamContext TsStreamReader::SectionContext(const TsPidState& state) const {
  BitstreamContext context = ReadContext(state.unit_buffer);
  context.report = FromParam<std::remove_pointer_t<ReportCallback>>(report_callback_);
  context.report_user = FromParam<void>(report_user_);
  return context;
}

Result TsStreamReader::OnSection(TsPidState& state, BitstreamContext& context) {
  const size_t size = GetSectionSize(context);
  // The cursor has not moved yet, so the caller keeps these bytes and tries again when more have
  // arrived.
  if (size == 0 || size > BytesLeft(context)) return kNotEnoughData;
  // The raw bytes can be seen only during the start event, in which the client may decline the
  // section before it is parsed.
  section_bytes_ = RemainingBytes(context).first(size);
  const bool skipped = Raise(SR_EVENT_TS_SECTION_START) == SR_RESULT_SKIP_PACKET;
  section_bytes_ = {};
  if (skipped) {
    context.cursor += size;
    SkipStuffingBytes(context);
    return kOk;
  }
  // Stays set after the return; the table update and the handlers below work on this member.
  section_ = CreateSection(context);
  if (!section_) return kBadData;
  section_->PID = state.packet.PID;
  Raise(SR_EVENT_TS_SECTION);

  const PsiKind* kind = FindPsiKind(*section_);
  if (!kind || !kind->events.received) return kOk;
  const bool changed = UpdateSectionTable(*kind);
  if (kind->bit & ~kNotMarkedOnArrival) MarkTableReceived(kind->bit);
  if (kind->bit == kTablePmt) {
    const auto program_number = static_cast<const ProgramMapSection&>(*section_).program_number;
    // Repeated PMTs are filed too, which makes them the newest again. This has to precede
    // OnTableChanged, whose HoldsListed check counts this PMT. The one just filed is not dropped,
    // as the oldest go first and both limits are above zero.
    pmt_budget_.Filed(program_number, [this](uint16_t dropped) { DropPmt(dropped); });
  }
  if (changed) OnTableChanged(state, kind->bit);
  return kOk;
}

bool TsStreamReader::UpdateSectionTable(const PsiKind& kind) {
  PsiTable::Outcome outcome{.changed = true};
  // Kinds with a single place for the latest section have no versions to compare, so each arrival
  // counts as a change.
  if (kind.place.latest) {
    psi_.*kind.place.latest = section_;
  } else {
    outcome = kind.TableOf(psi_, *section_).Update(section_);
  }
  Raise(kind.events.received);
  if (outcome.changed) Raise(kind.events.changed);
  if (outcome.complete) Raise(kind.events.complete);
  return outcome.changed;
}

void TsStreamReader::OnTableChanged(TsPidState& state, uint32_t table_bit) {
  if (table_bit == kTablePat) {
    OnPatChanged(state, static_cast<const ProgramAssociationSection&>(*section_));
  } else if (table_bit == kTableCat) {
    OnCatChanged(static_cast<const CA_section&>(*section_));
  } else if (table_bit == kTablePmt) {
    auto& pmt = static_cast<ProgramMapSection&>(*section_);
    // The PID that carries the PMT belongs to the programme as well; DropPmt takes this back.
    state.programs.insert(pmt.program_number);
    AnalyzePmt(pmt);
    // The PMTs required are those of the programmes listed, as far as the budget keeps them: a PAT may list more.
    if (pmt_budget_.HoldsListed()) MarkTableReceived(kTablePmt);
  }
  if (table_bit & kTablesBehindServiceNames) service_names_.UpdateServiceNames(psi_);
}

void TsStreamReader::OnPatChanged(TsPidState& state, const ProgramAssociationSection& pat) {
  // Counts over all sections of the current PAT, as the one that has just arrived may list only
  // some of the programmes.
  psi_.program_count = CountPrograms(psi_.pat.current);
  std::bitset<UINT16_MAX + 1> listed;
  for (const auto* section : psi_.pat.current.All<ProgramAssociationSection>()) {
    for (const auto& program : section->programs) listed[program.program_number] = program.program_number != 0;
  }
  pmt_budget_.SetListed(listed);
  for (const auto& program : pat.programs) {
    // Lets the PMTs on this PID be assembled as sections.
    pids_[program.program_map_PID].kind = PayloadKind::kSection;
    state.programs.insert(program.program_number);
  }
  MarkTableReceived(kTablePat);
}

void TsStreamReader::OnCatChanged(const CA_section& cat) {
  for (const auto& descriptor : cat.descriptors) {
    const auto* access = dynamic_cast<const CaDescriptor*>(descriptor.get());
    if (access && access->CA_PID != kNullPid) pids_[access->CA_PID].kind = PayloadKind::kSection;
  }
}

void TsStreamReader::MarkTableReceived(uint32_t table_bit) {
  psi_.table_mask |= table_bit;
  if (required_tables_raised_ || required_tables_ == 0 || !HasTables(psi_.table_mask, required_tables_)) return;
  // Set before the event, so that it is raised once even if its handler leads back here.
  required_tables_raised_ = true;
  Raise(SR_EVENT_TS_REQUIRED_TABLES);
}

}  // namespace bitstream::stream_reader::ts
