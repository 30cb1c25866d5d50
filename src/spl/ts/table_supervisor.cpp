#include "spl/ts/table_supervisor.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "platform/big_endian.h"
#include "spl/ts/crc.h"
#include "spl/ts/descriptor_loop.h"
#include "standards/mpeg2_ts.h"

namespace SPL_TS {
namespace {

namespace StreamType = standards::mpeg2_ts::StreamType;

/// Of the table_id_extension, which a PMT gives the program_number in (ISO/IEC 13818-1, 2.4.4.8).
constexpr size_t kProgramNumberOffset = 3;

bool BelongsOn(uint16_t si_pid, uint8_t table_id) {
  if (table_id == TableId::kStuffing) return true;
  switch (si_pid) {
    case kNitPid:
      return TableId::IsNIT(table_id);
    case kSdtPid:
      return TableId::IsSDT(table_id) || table_id == TableId::kBAT;
    case kEitPid:
      return TableId::IsEIT(table_id);
    default:
      return table_id == TableId::kTDT || table_id == TableId::kTOT;
  }
}

/// The program_info from its IOD_descriptor on; empty without one.
std::span<const uint8_t> FromIODDescriptor(std::span<const uint8_t> program_info) {
  ForEachDescriptor(program_info, [&](uint8_t tag, std::span<const uint8_t> body) {
    if (tag == SPL_MPEG4::kIODDescriptorTag) return false;
    program_info = program_info.subspan(kDescriptorHeaderSize + body.size());
    return true;
  });
  return program_info;
}

/// What a stored copy takes up, map nodes included.
size_t HeldBytes(const TSTablePMT& pmt) {
  constexpr size_t kNodeSize = 64;
  size_t bytes = sizeof pmt + 3 * kNodeSize + pmt.GetSection().size() + pmt.program_info.size();
  // Each entry has a node in the look-up by PID as well.
  for (const TSTablePMT::PMTEntry& entry : pmt.entries) bytes += sizeof entry + kNodeSize + entry.ES_info.size();
  return bytes;
}

}  // namespace

TSTableSupervisor::TSTableSupervisor(const TableBudgets& budgets)
    : budgets_(budgets), mpeg4_section_(budgets.object_descriptor_bytes), assemblers_(budgets.assembler_bytes) {
  program_of_pid_.fill(kNoProgram);
}

bool TSTableSupervisor::ProcessSection(const TSPacketEvent& packet, std::span<const uint8_t>& section) {
  const TSPacketHdr& header = *packet.GetHeader();
  section = {};
  if (!IsSectionPID(packet) || !header.HasPayload()) return false;
  const uint16_t pid = header.GetPID();
  const auto payload = GetPayload(packet);
  section = payload;
  // An EIT schedule may be scrambled (EN 300 468, 5.1.5); its bytes must not be taken for a foreign table.
  if (header.IsScrambled()) return false;

  if (const auto parts = header.IsUnitStart() ? SplitAtPointerField(payload) : std::nullopt) {
    const auto start = parts->sections;
    section = start.first(std::min(SectionSize(start).value_or(start.size()), start.size()));
    // Judged at its start, since what is no section may never come to an end.
    if (IsSIPID(pid) && !start.empty() && start[0] != kSectionStuffingByte && !AdmitSI(pid, start[0])) return false;
  }

  bool reported = false;
  const auto on_section = [&](std::span<const uint8_t> whole) { reported = OnSection(pid, whole) || reported; };
  if (!early_pmts_.IsEmpty()) [[unlikely]] {
    early_pmts_.Finish(pid, payload, header.IsUnitStart(), on_section);
  }
  assemblers_.Push(pid, payload, header.IsUnitStart(), on_section);
  return reported;
}

void TSTableSupervisor::KeepEarlyPMT(const TSPacketEvent& packet) {
  const TSPacketHdr& header = *packet.GetHeader();
  if (early_pmts_closed_ || !header.HasPayload() || header.IsScrambled()) return;
  early_pmts_.Push(header.GetPID(), GetPayload(packet), header.IsUnitStart());
}

void TSTableSupervisor::TakeEarlyPMTs() {
  const auto is_read = [this](uint16_t pid) { return IsSectionPID(pid); };
  early_pmts_.Take(is_read, [this](uint16_t pid, std::span<const uint8_t> pmt) { OnSection(pid, pmt); });
  // A PMT whose PID the PAT in force does not name once it is whole belongs to no programme of the stream.
  if (!IsPATWhole()) return;
  early_pmts_.Close(is_read);
  early_pmts_closed_ = true;
}

bool TSTableSupervisor::AdmitSI(uint16_t pid, uint8_t table_id) {
  not_dvb_ = !BelongsOn(pid, table_id);
  for (const uint16_t si_pid : {kNitPid, kSdtPid, kEitPid, kTimePid}) Reclassify(si_pid);
  return !not_dvb_;
}

std::array<TSTableSupervisor::Reading, kPidCount> TSTableSupervisor::ReadFromStart() {
  std::array<Reading, kPidCount> reads{};
  for (uint16_t pid = 0; pid < kPidCount; ++pid) {
    if (IsOneSegPMTPID(pid)) reads[pid] = Reading::kOnFirstPacket;
  }
  for (const uint16_t pid : {kPatPid, kNitPid, kSdtPid, kEitPid, kTimePid}) reads[pid] = Reading::kYes;
  return reads;
}

template <class Table>
bool TSTableSupervisor::Report(std::span<const uint8_t> section, Table& last, Table& next,
                               void (TSTableSupervisor::*hook)(const Table&)) {
  // A repetition, the common case, is the table held: it is neither parsed nor copied again. The sections of a table
  // of several, or a time that changes every second, take turns in two tables, which take no memory anew once they
  // have held sections as long as these.
  if (!last.IsValid() || !std::ranges::equal(last.GetSection(), section)) {
    if (!next.SetSection(section)) return false;
    std::swap(last, next);
  }
  (this->*hook)(last);
  return true;
}

bool TSTableSupervisor::OnSection(uint16_t pid, std::span<const uint8_t> section) {
  if (pid == kPatPid) {
    const bool taken = NoteIfSpoilt(Report(section, pat_, next_pat_, &TSTableSupervisor::OnPAT), section);
    if (taken && !early_pmts_closed_) TakeEarlyPMTs();
    return taken;
  }
  // What follows a packet's first section may be wrong stuffing or damage, so it is no reason to give up on SI.
  if (IsSIPID(pid)) return BelongsOn(pid, section[0]) && OnSISection(section);
  const auto listed = section_pids_.find(pid);
  if (listed == section_pids_.end()) return false;
  if (listed->second.kind == SectionKind::kPMT) return NoteIfSpoilt(OnPMTSection(pid, section), section);
  return OnMPEG4Section(pid, section);
}

bool TSTableSupervisor::NoteIfSpoilt(bool taken, std::span<const uint8_t> section) {
  if (!taken && !spoilt_table_seen_) spoilt_table_seen_ = !SPL::Crc32Mpeg2Check(section);
  return taken;
}

bool TSTableSupervisor::OnSISection(std::span<const uint8_t> section) {
  const uint8_t table_id = section[0];
  if (TableId::IsNIT(table_id)) return Report(section, nit_, next_nit_, &TSTableSupervisor::OnNIT);
  if (TableId::IsSDT(table_id)) return Report(section, sdt_, next_sdt_, &TSTableSupervisor::OnSDT);
  if (TableId::IsEIT(table_id)) return Report(section, eit_, next_eit_, &TSTableSupervisor::OnEIT);
  if (table_id == TableId::kTDT) return Report(section, tdt_, next_tdt_, &TSTableSupervisor::OnTDT);
  return table_id == TableId::kTOT && SPL::Crc32Mpeg2Check(section) &&
         Report(section, tot_, next_tot_, &TSTableSupervisor::OnTOT);
}

bool TSTableSupervisor::OnPMTSection(uint16_t pid, std::span<const uint8_t> section) {
  // A repetition of the PMT held, the common case, is reported as that one: it is neither parsed nor copied again.
  if (section.size() >= TSTable::kHeaderSize) {
    const auto held = pmts_.find(platform::LoadBe16(&section[kProgramNumberOffset]));
    if (held != pmts_.end() && held->second.PID == pid && std::ranges::equal(held->second.GetSection(), section)) {
      OnPMT(held->second);
      return true;
    }
    if (held != pmts_.end() && !MayReplace(held->second, pid)) return OnRefusedPMTSection(pid, section);
  }
  // Parsed into the storage of the last PMT parsed, so that a stream of new versions takes no memory anew for each.
  // A hook that reports a PMT meanwhile finds none kept and parses into its own.
  TSTablePMT pmt = std::exchange(next_pmt_, {});
  const bool parsed = pmt.SetSection(section);
  if (parsed) {
    pmt.PID = pid;
    OnPMT(pmt);
  }
  next_pmt_ = std::move(pmt);
  return parsed;
}

bool TSTableSupervisor::OnRefusedPMTSection(uint16_t pid, std::span<const uint8_t> section) {
  // A PMT that another PID's PMT of its number keeps out has no say, but it is sent as often as that one: its
  // repetitions cost a check of their CRC, not a parse.
  if (section.size() < TSTable::kHeaderSize + SPL::kCrc32Size) return false;
  const uint64_t key = uint64_t{pid} << 48 | uint64_t{section.size()} << 32 |
                       platform::LoadBe32(&section[section.size() - SPL::kCrc32Size]);
  Age& age = pmt_ages_.at(platform::LoadBe16(&section[kProgramNumberOffset]));
  if (age.refused != key || !SPL::Crc32Mpeg2Check(section)) {
    if (TSTablePMT pmt; !pmt.SetSection(section)) return false;
    age.refused = key;
  }
  OnRefusedPMT(pid);
  return true;
}

void TSTableSupervisor::OnRefusedPMT(uint16_t pid) { CountPMTOf(pid); }

void TSTableSupervisor::CountPMTOf(uint16_t pid) {
  if (const auto listed = section_pids_.find(pid); listed != section_pids_.end()) {
    most_pmt_repeats_ = std::max(most_pmt_repeats_, ++listed->second.receive_count);
  }
}

bool TSTableSupervisor::OnMPEG4Section(uint16_t pid, std::span<const uint8_t> section) {
  const uint32_t first = uint32_t{pid} << 16;
  for (auto held = programs_of_pids_.lower_bound(first); held != programs_of_pids_.end() && *held >> 16 == pid;
       ++held) {
    const TSTablePMT::PMTEntry* entry = pmts_.at(static_cast<uint16_t>(*held)).FindEntry(pid);
    const auto es_id = entry->GetESID();
    if (const auto* stream = es_id ? iod_.FindES(*es_id) : nullptr) {
      return mpeg4_section_.Parse(section, stream->slConfigDescr,
                                  [this](uint16_t ES_ID) { return IsReferencedES(ES_ID); });
    }
  }
  return false;
}

void TSTableSupervisor::OnPAT(const TSTablePAT& pat) {
  // The PIDs listed before the first PAT count from now on; a PAT, once valid, stays so.
  if (!std::exchange(pat_seen_, true)) {
    for (const auto& [pid, listed] : section_pids_) Reclassify(pid % kPidCount);
    ++unlistings_;
  }
  ListPrograms(pat);
}

void TSTableSupervisor::ListPrograms(const TSTablePAT& pat) {
  // A section of the next version lists nothing yet (ISO/IEC 13818-1, 2.4.4.5).
  if (!pat.current_next_indicator) return;
  // What a section lists is counted before what it replaces is let go, so that what both list stays throughout.
  const std::pair version{pat.table_id_extension, pat.version_number};
  std::vector<std::vector<TSTablePAT::Program>> replaced;
  if (pat_version_ != version) {
    replaced = std::exchange(pat_sections_, {});
    for (size_t number = 0; number < replaced.size(); ++number) {
      MarkNamed(replaced[number], static_cast<uint8_t>(number), false);
    }
    pat_version_ = version;
  }
  if (pat_sections_.size() <= pat.section_number) pat_sections_.resize(size_t{pat.section_number} + 1);
  std::vector<TSTablePAT::Program>& held = pat_sections_[pat.section_number];
  // Each repetition costs no more than its own entries.
  const auto same = [](const TSTablePAT::Program& a, const TSTablePAT::Program& b) {
    return a.program_number == b.program_number && a.PID == b.PID;
  };
  if (!std::ranges::equal(held, pat.programs, same)) {
    const std::vector<TSTablePAT::Program> before = std::exchange(held, pat.programs);
    CountListed(held, 1);
    CountListed(before, -1);
    MarkNamed(before, pat.section_number, false);
    MarkNamed(held, pat.section_number, true);
  }
  for (const std::vector<TSTablePAT::Program>& programs : replaced) CountListed(programs, -1);
  pat_last_section_ = pat.last_section_number;
  if (!programs_unlisted_.empty() && IsPATWhole()) {
    std::vector<uint16_t> unlisted = std::exchange(programs_unlisted_, {});
    for (const uint16_t program : unlisted) unlisted_marks_.reset(program);
    std::erase_if(unlisted, [this](uint16_t program) { return listed_programs_[program]; });
    OnProgramsUnlisted(unlisted);
  }
}

bool TSTableSupervisor::IsPATWhole() const {
  // A section that has come lists at least one programme.
  return pat_sections_.size() > pat_last_section_ &&
         std::all_of(pat_sections_.begin(), pat_sections_.begin() + pat_last_section_ + 1,
                     [](const std::vector<TSTablePAT::Program>& programs) { return !programs.empty(); });
}

std::optional<uint16_t> TSTableSupervisor::FindFirstProgramOnPID(uint16_t pid) const {
  if (!IsNamedForPMT(pid)) return std::nullopt;
  const std::array<uint64_t, 4>& sections = sections_naming_[pid];
  const auto word = std::ranges::find_if(sections, [](uint64_t bits) { return bits != 0; });
  if (word == sections.end()) return std::nullopt;
  const auto number = static_cast<size_t>(word - sections.begin()) * 64 + std::countr_zero(*word);
  const std::vector<TSTablePAT::Program>& programs = pat_sections_[number];
  const auto found = std::ranges::find(programs, pid, &TSTablePAT::Program::PID);
  pat_entries_read_ += static_cast<uint64_t>(found - programs.begin()) + 1;
  return found != programs.end() ? std::optional(found->program_number) : std::nullopt;
}

void TSTableSupervisor::MarkNamed(std::span<const TSTablePAT::Program> programs, uint8_t section_number, bool named) {
  if (sections_naming_.empty()) sections_naming_.resize(kPidCount);
  const uint64_t bit = uint64_t{1} << section_number % 64;
  for (const TSTablePAT::Program& program : programs) {
    uint64_t& bits = sections_naming_[program.PID % kPidCount][section_number / 64];
    bits = named ? bits | bit : bits & ~bit;
  }
}

void TSTableSupervisor::CountListed(std::span<const TSTablePAT::Program> programs, int step) {
  if (listed_counts_.empty()) listed_counts_.resize(UINT16_MAX + 1);
  for (const TSTablePAT::Program& listed : programs) {
    CountPMTPID(listed.PID % kPidCount, step);
    const uint16_t program = listed.program_number;
    uint32_t& count = listed_counts_[program];
    count = static_cast<uint32_t>(count + step);
    if (listed_programs_[program] == (count != 0)) continue;
    if (count == 0) ++unlistings_;
    if (count == 0 && !unlisted_marks_[program]) {
      unlisted_marks_.set(program);
      programs_unlisted_.push_back(program);
    }
    const auto age = pmt_ages_.find(program);
    if (age != pmt_ages_.end()) AgesOf(program).erase(age->second.stamp);
    listed_programs_[program] = count != 0;
    if (age != pmt_ages_.end()) AgesOf(program).emplace(age->second.stamp, program);
  }
}

void TSTableSupervisor::CountPMTPID(uint16_t pid, int step) {
  uint32_t& count = pmt_pid_counts_[pid];
  count = static_cast<uint32_t>(count + step);
  if (step > 0 && count == 1) {
    AddSectionPID(pid, SectionKind::kPMT).kind = SectionKind::kPMT;
    return;
  }
  // A PID that the current PAT no longer names may carry anything, a stream of PES packets included. A one-segment
  // PMT PID is read without a PAT.
  if (count != 0 || IsOneSegPMTPID(pid)) return;
  const auto listed = section_pids_.find(pid);
  if (listed == section_pids_.end() || listed->second.kind != SectionKind::kPMT) return;
  section_pids_.erase(listed);
  listed_[pid] = false;
  Reclassify(pid);
}

void TSTableSupervisor::OnPMT(const TSTablePMT& pmt) {
  CountPMTOf(pmt.PID);
  StorePMT(pmt);
  if (std::ranges::any_of(pmt.entries, StreamType::IsSyncLayer, &TSTablePMT::PMTEntry::stream_type)) {
    AddMPEG4SectionPIDs(pmt);
  }
  // By index, and cleared after: the hook may not call back, but keeps the vector's capacity for the next PMT.
  for (size_t i = 0; i < unlisted_.size(); ++i) {
    OnStreamUnlisted(static_cast<uint16_t>(unlisted_[i] >> 16), static_cast<uint16_t>(unlisted_[i]),
                     (unlisted_[i] >> 32) != 0);
  }
  unlisted_.clear();
}

void TSTableSupervisor::StorePMT(const TSTablePMT& pmt) {
  const uint16_t number = pmt.program_number;
  const auto [age, fresh] = pmt_ages_.try_emplace(number);
  if (!fresh && !MayReplace(pmts_.at(number), pmt.PID)) return;
  if (fresh) {
    age->second = {++pmt_stamp_, HeldBytes(pmt)};
    AgesOf(number).emplace(age->second.stamp, number);
    pmt_bytes_ += age->second.bytes;
    Index(pmts_[number] = pmt, 1);
  } else if (TSTablePMT& old = pmts_.at(number); IsRepetition(old, pmt)) {
    // Only its age changes.
    Restamp(number, age->second);
  } else {
    // Another version takes the storage of the one that it replaces.
    NoteUnlisted(old, pmt);
    Reindex(old, pmt);
    Restamp(number, age->second);
    pmt_bytes_ -= age->second.bytes;
    age->second.bytes = HeldBytes(pmt);
    age->second.refused = 0;
    pmt_bytes_ += age->second.bytes;
    old = pmt;
  }
  if (pmt_bytes_ > budgets_.pmt_bytes) DropOldPMTs(number);
}

void TSTableSupervisor::Restamp(uint16_t number, Age& age) {
  // Its node in the look-up by age is reused.
  std::map<uint64_t, uint16_t>& ages = AgesOf(number);
  auto node = ages.extract(age.stamp);
  age.stamp = ++pmt_stamp_;
  if (node.empty()) {
    ages.emplace(age.stamp, number);
    return;
  }
  node.key() = age.stamp;
  ages.insert(std::move(node));
}

bool TSTableSupervisor::MayReplace(const TSTablePMT& held, uint16_t pid) const {
  // The PMT of a programme comes on the PID that the PAT names for it (ISO/IEC 13818-1, 2.4.4.3). One that the PAT
  // has moved to another PID is replaced there; one on a PID that the PAT still names, by another PMT PID only if the
  // PAT names that one for the number: a programme that its PMT numbers otherwise keeps its number against another's
  // PMT that gives it too.
  if (held.PID == pid || !IsNamedForPMT(held.PID)) return true;
  return IsListedProgram(held.program_number) && NamesFor(pid, held.program_number);
}

bool TSTableSupervisor::NamesFor(uint16_t pid, uint16_t program_number) const {
  if (!IsNamedForPMT(pid)) return false;
  const std::array<uint64_t, 4>& sections = sections_naming_[pid];
  for (size_t word = 0; word < sections.size(); ++word) {
    for (uint64_t bits = sections[word]; bits != 0; bits &= bits - 1) {
      const std::vector<TSTablePAT::Program>& programs = pat_sections_[word * 64 + std::countr_zero(bits)];
      const auto found = std::ranges::find_if(programs, [&](const TSTablePAT::Program& program) {
        return program.PID == pid && program.program_number == program_number;
      });
      pat_entries_read_ += static_cast<uint64_t>(found - programs.begin()) + (found != programs.end() ? 1 : 0);
      if (found != programs.end()) return true;
    }
  }
  return false;
}

void TSTableSupervisor::ForgetPMT(uint16_t number) {
  const auto age = pmt_ages_.find(number);
  if (age == pmt_ages_.end() || listed_programs_[number]) return;
  AgesOf(number).erase(age->second.stamp);
  pmt_bytes_ -= age->second.bytes;
  pmt_ages_.erase(age);
  const auto pmt = pmts_.find(number);
  Index(pmt->second, -1);
  pmts_.erase(pmt);
}

bool TSTableSupervisor::IsRepetition(const TSTablePMT& held, const TSTablePMT& pmt) {
  return held.PID == pmt.PID && std::ranges::equal(held.GetSection(), pmt.GetSection());
}

void TSTableSupervisor::NoteUnlisted(const TSTablePMT& old, const TSTablePMT& pmt) {
  // A repetition, the common case, unlists nothing.
  if (std::ranges::equal(old.GetSection(), pmt.GetSection())) return;
  // A PID whose stream_type changes carries another stream, which needs a stream object, and an output, of its own.
  if (listed_types_.empty()) listed_types_.resize(kPidCount);
  const auto listed = [](const TSTablePMT::PMTEntry& entry) { return static_cast<uint16_t>(entry.stream_type + 1); };
  for (const TSTablePMT::PMTEntry& entry : pmt.entries) listed_types_[entry.elementary_PID % kPidCount] = listed(entry);
  for (const TSTablePMT::PMTEntry& entry : old.entries) {
    const uint16_t pid = entry.elementary_PID % kPidCount;
    if (listed_types_[pid] != listed(entry)) unlisted_.push_back(uint64_t{pid} << 16 | old.program_number);
  }
  for (const TSTablePMT::PMTEntry& entry : pmt.entries) listed_types_[entry.elementary_PID % kPidCount] = 0;
}

void TSTableSupervisor::DropOldPMTs(uint16_t kept) {
  // First those that the PAT does not list; those that it lists go too when they alone are beyond the budget, as
  // a PAT may list tens of thousands. The one kept is the newest of its kind.
  for (auto& ages : pmts_by_age_) {
    while (pmt_bytes_ > budgets_.pmt_bytes && !ages.empty() && ages.begin()->second != kept) {
      const uint16_t number = ages.begin()->second;
      ages.erase(ages.begin());
      DropPMT(number);
    }
  }
}

void TSTableSupervisor::DropPMT(uint16_t number) {
  pmt_bytes_ -= pmt_ages_.at(number).bytes;
  pmt_ages_.erase(number);
  const auto pmt = pmts_.find(number);
  Index(pmt->second, -1);
  // The PMT of a programme that the PAT lists comes again; its streams that carry data go on meanwhile.
  const uint64_t dropped = listed_programs_[number] ? uint64_t{1} << 32 : 0;
  for (const TSTablePMT::PMTEntry& entry : pmt->second.entries) {
    unlisted_.push_back(dropped | uint64_t{entry.elementary_PID % kPidCount} << 16 | number);
  }
  pmts_.erase(pmt);
  ++dropped_pmts_;
}

void TSTableSupervisor::Index(const TSTablePMT& pmt, int step) {
  IndexPCRPID(pmt.PCR_PID, step);
  for (const TSTablePMT::PMTEntry& entry : pmt.entries) {
    IndexPID(entry.elementary_PID % kPidCount, pmt.program_number, step);
    IndexES(entry, step);
  }
}

void TSTableSupervisor::Reindex(const TSTablePMT& old, const TSTablePMT& pmt) {
  // A new version of a PMT mostly lists the PIDs of the one before: their keys stay as they are, and only those of
  // the PIDs that one of the two lists alone move.
  const auto mark = [this](const TSTablePMT& table, bool marked) {
    for (const TSTablePMT::PMTEntry& entry : table.entries) reindexed_[entry.elementary_PID % kPidCount] = marked;
  };
  IndexPCRPID(old.PCR_PID, -1);
  IndexPCRPID(pmt.PCR_PID, 1);
  mark(pmt, true);
  for (const TSTablePMT::PMTEntry& entry : old.entries) {
    const uint16_t pid = entry.elementary_PID % kPidCount;
    if (!reindexed_[pid]) IndexPID(pid, old.program_number, -1);
    IndexES(entry, -1);
  }
  mark(pmt, false);
  mark(old, true);
  for (const TSTablePMT::PMTEntry& entry : pmt.entries) {
    const uint16_t pid = entry.elementary_PID % kPidCount;
    if (!reindexed_[pid]) IndexPID(pid, pmt.program_number, 1);
    IndexES(entry, 1);
  }
  mark(old, false);
}

void TSTableSupervisor::IndexPCRPID(uint16_t pid, int step) {
  if (pid == kNullPid) return;
  uint32_t& naming = pcr_pid_counts_[pid % kPidCount];
  naming = static_cast<uint32_t>(naming + step);
}

void TSTableSupervisor::IndexPID(uint16_t pid, uint16_t program_number, int step) {
  const uint32_t key = uint32_t{pid} << 16 | program_number;
  // The lowest changes only with an entry of a lower number, or with the removal of its own, whose successor in
  // the set is the next lowest if it is of the same PID.
  int32_t& lowest = program_of_pid_[pid];
  if (step > 0) {
    programs_of_pids_.insert(key);
    if (lowest == kNoProgram || program_number < lowest) lowest = program_number;
  } else if (const auto held = programs_of_pids_.find(key); held != programs_of_pids_.end()) {
    const auto next = programs_of_pids_.erase(held);
    if (lowest == program_number) {
      lowest =
          next != programs_of_pids_.end() && *next >> 16 == pid ? static_cast<int32_t>(*next & UINT16_MAX) : kNoProgram;
    }
  }
}

void TSTableSupervisor::IndexES(const TSTablePMT::PMTEntry& entry, int step) {
  const auto es_id = StreamType::IsSyncLayer(entry.stream_type) ? entry.GetESID() : std::nullopt;
  if (!es_id) return;
  if (step > 0) {
    ++es_references_[*es_id];
  } else if (const auto references = es_references_.find(*es_id); --references->second == 0) {
    es_references_.erase(references);
  }
}

void TSTableSupervisor::AddMPEG4SectionPIDs(const TSTablePMT& pmt) {
  size_t consumed = 0;
  if (!iod_.Parse(FromIODDescriptor(pmt.program_info), consumed)) return;
  for (const SPL_MPEG4::MPEG4DescriptorES& stream : iod_.esDescr) {
    const uint8_t type = stream.decConfigDescr.streamType;
    if (type != SPL_MPEG4::kObjectDescriptorStream && type != SPL_MPEG4::kSceneDescriptionStream) continue;
    for (const TSTablePMT::PMTEntry& entry : pmt.entries) {
      if (StreamType::IsSyncLayer(entry.stream_type) && entry.GetESID() == stream.ES_ID) {
        AddSectionPID(entry.elementary_PID, SectionKind::kISO14496);
      }
    }
  }
}

// A PID that is listed already keeps its kind.
TSTableSupervisor::SectionPID& TSTableSupervisor::AddSectionPID(uint16_t pid, SectionKind kind) {
  listed_[pid % kPidCount] = true;
  Reclassify(pid % kPidCount);
  return section_pids_.try_emplace(pid, SectionPID{kind}).first->second;
}

const TSTablePMT* TSTableSupervisor::FindPMTOfPID(uint16_t pid) const {
  const int32_t program = pid < kPidCount ? program_of_pid_[pid] : kNoProgram;
  return program == kNoProgram ? nullptr : &pmts_.at(static_cast<uint16_t>(program));
}

const TSTablePMT::PMTEntry* TSTableSupervisor::FindStreamEntry(uint16_t pid) const {
  const TSTablePMT* pmt = FindPMTOfPID(pid);
  return pmt ? pmt->FindEntry(pid) : nullptr;
}

uint16_t TSTableSupervisor::FindProgramOfPID(uint16_t pid) const {
  const int32_t program = pid < kPidCount ? program_of_pid_[pid] : kNoProgram;
  return program == kNoProgram ? 0 : static_cast<uint16_t>(program);
}

const SPL_MPEG4::MPEG4DescriptorES* TSTableSupervisor::FindESDescriptorOfPID(uint16_t pid) const {
  const TSTablePMT::PMTEntry* entry = FindStreamEntry(pid);
  const auto es_id = entry ? entry->GetESID() : std::nullopt;
  if (!es_id) return nullptr;
  const auto* updated = mpeg4_section_.FindESDescriptor(*es_id);
  return updated ? updated : iod_.FindES(*es_id);
}

void TSTableSupervisor::ResetPMTReceived() {
  for (auto& [pid, listed] : section_pids_) listed.receive_count = 0;
  most_pmt_repeats_ = 0;
}

}  // namespace SPL_TS
