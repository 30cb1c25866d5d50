// Collects the PSI and SI tables of a transport stream and learns from them which PIDs carry sections.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "spl/ts/early_pmts.h"
#include "spl/ts/packet.h"
#include "spl/ts/psi_tables.h"
#include "spl/ts/section_14496.h"
#include "spl/ts/section_assemblers.h"
#include "spl/ts/si_tables.h"

namespace SPL_TS {

// EN 300 468, table 1.
inline constexpr uint16_t kNitPid = 0x10;
inline constexpr uint16_t kSdtPid = 0x11;
inline constexpr uint16_t kEitPid = 0x12;
inline constexpr uint16_t kTimePid = 0x14;

/// What a table supervisor may hold, in bytes of each kind. A fuzzer sets them low, so that its small inputs reach
/// them.
struct TableBudgets {
  /// Far above what a real multiplex needs.
  static constexpr size_t kPMTBytes = size_t{1} << 20;
  /// A real multiplex has a few dozen section PIDs, each with at most one section of up to 4 KiB pending.
  static constexpr size_t kAssemblerBytes = size_t{1} << 20;

  size_t pmt_bytes = kPMTBytes;
  size_t object_descriptor_bytes = TSSection14496::kBudget;
  size_t assembler_bytes = kAssemblerBytes;  ///< Of the sections pending on their PIDs.
};

/// What it holds has a budget. Beyond the PMT budget the PMTs of programmes that the current PAT does not list go
/// first, the one updated longest ago first, and then those that it lists, in the same order; object descriptors
/// that no held PMT refers to go before those that one does; and the sections pending on their PIDs go as
/// `SectionAssemblers` says.
class TSTableSupervisor {
 public:
  enum class SectionKind : uint32_t { kPMT = 1, kISO14496 = 2 };
  static constexpr size_t kPMTBudget = TableBudgets::kPMTBytes;

  struct SectionPID {
    SectionKind kind = SectionKind::kPMT;
    int64_t receive_count = 0;  ///< Of PMTs.
  };

  explicit TSTableSupervisor(const TableBudgets& budgets = {});
  virtual ~TSTableSupervisor() = default;

  bool IsSectionPID(const TSPacketEvent& packet) { return IsSectionPID(packet.GetHeader()->GetPID()); }
  bool IsSectionPID(uint16_t pid) {
    const Reading reading = reads_[pid];
    if (reading != Reading::kOnFirstPacket) [[likely]] {
      return reading == Reading::kYes;
    }
    AddSectionPID(pid, SectionKind::kPMT);
    reads_[pid] = Reading::kYes;
    return true;
  }

  /// Whether `IsSectionPID` holds for the PID, or may on its next packet. Its answer changes only where
  /// `OnMayReadSectionsChanged` tells it, so that a caller may keep a copy beside state of its own.
  bool MayReadSections(uint16_t pid) const { return reads_[pid] != Reading::kNo; }

  /// Whether the PAT in force has yet to be whole. Till then, the packets of PIDs whose sections are not read go to
  /// `KeepEarlyPMT`.
  bool KeepsEarlyPMTs() const { return !early_pmts_closed_; }
  /// A PMT that comes before the PAT in force is read once that PAT names its PID (see `EarlyPMTs`).
  void KeepEarlyPMT(const TSPacketEvent& packet);
  /// Calls the hook of each valid section that ends in the packet; true when there was one. `section` becomes what
  /// the packet holds of the first section that starts in it, else its payload.
  bool ProcessSection(const TSPacketEvent& packet, std::span<const uint8_t>& section);

  /// The PMT with the lowest program_number that lists the PID, also as its PCR_PID; null without one.
  const TSTablePMT* FindPMTOfPID(uint16_t pid) const;
  /// Whether a PMT held names the PID as its PCR_PID, whatever other programmes list it as a stream. 0x1FFF names none
  /// (ISO/IEC 13818-1, 2.4.4.9).
  bool IsPCRPID(uint16_t pid) const { return pid < kPidCount && pcr_pid_counts_[pid] != 0; }
  const TSTablePMT::PMTEntry* FindStreamEntry(uint16_t pid) const;
  /// 0 when no PMT lists the PID.
  uint16_t FindProgramOfPID(uint16_t pid) const;
  /// The ES descriptor that the PID's SL_descriptor names, from an object descriptor update or else from the IOD.
  const SPL_MPEG4::MPEG4DescriptorES* FindESDescriptorOfPID(uint16_t pid) const;
  void ResetPMTReceived();
  /// The receive count of the section PID that has had most PMTs.
  int64_t GetMostPMTRepeats() const { return most_pmt_repeats_; }
  /// Whether a section of the current PAT lists the programme: the PAT is all sections of its current version.
  bool IsListedProgram(uint16_t program_number) const { return listed_programs_[program_number]; }
  /// Grows with the first PAT, which leaves out every programme that it does not list, and each time a programme
  /// leaves the current PAT's list.
  uint64_t GetUnlistingCount() const { return unlistings_; }
  /// Whether an entry of the current PAT names the PID for a PMT.
  bool IsNamedForPMT(uint16_t pid) const { return pid < kPidCount && pmt_pid_counts_[pid] != 0; }
  /// The programmes of each section of the current PAT, by section_number; a section not yet seen is empty.
  const std::vector<std::vector<TSTablePAT::Program>>& GetPATSections() const { return pat_sections_; }
  /// The programme of the first entry of the current PAT, by section_number and then in section order, that names the
  /// PID for a PMT; nothing without one. A look-up reads the entries of one section at most.
  std::optional<uint16_t> FindFirstProgramOnPID(uint16_t pid) const;
  /// The PAT entries that look-ups by PID have read, which is what they cost.
  uint64_t GetPATEntriesRead() const { return pat_entries_read_; }
  /// Whether every section of the current PAT's version has come, up to its last_section_number.
  bool IsPATWhole() const;
  /// Whether a section on the PAT's PID, or on a PID that the PAT names for a PMT, has failed its CRC_32: the stream
  /// carries tables that a bit error spoilt, and their next repeats are worth waiting for.
  bool HasSeenSpoiltTable() const { return spoilt_table_seen_; }

  /// The last section of each kind; not valid before the first.
  const TSTablePAT& GetPAT() const { return pat_; }
  const TSTableSDT& GetLastSDT() const { return sdt_; }
  /// The last PMT of each program_number, as far as the budget holds them. A PMT does not replace one of its number
  /// that came on another PID which the current PAT names, unless the PAT names its own PID for that number: where two
  /// PMT PIDs give one number, the one held first stays.
  const std::map<uint16_t, TSTablePMT>& GetPMTs() const { return pmts_; }
  /// Whether the PMT is the one held for its number.
  bool IsHeld(const TSTablePMT& pmt) const {
    const auto held = pmts_.find(pmt.program_number);
    return held != pmts_.end() && held->second.PID == pmt.PID;
  }
  /// The bytes that the PMTs take up.
  size_t GetPMTBytes() const { return pmt_bytes_; }
  /// PMTs, object descriptors and pending sections dropped for their budgets.
  uint64_t GetDroppedTableCount() const {
    return dropped_pmts_ + mpeg4_section_.GetDroppedCount() + assemblers_.GetDroppedCount();
  }
  /// The bytes that pending sections take up.
  size_t GetAssemblerBytes() const { return assemblers_.GetHeldBytes(); }
  const TSSection14496& GetObjectDescriptorUpdates() const { return mpeg4_section_; }
  const std::map<uint16_t, SectionPID>& GetSectionPIDs() const { return section_pids_; }
  /// The IOD of the last PMT whose programme has SL-packetised streams. Nothing here calls it: a derived stream may
  /// read it, as `FindESDescriptorOfPID` does here.
  const SPL_MPEG4::MPEG4DescriptorIOD& GetIOD() const { return iod_; }

 protected:
  // Every repetition of a table is reported; the table is valid during the call only. An override of the first two
  // must call them.
  virtual void OnPAT(const TSTablePAT& pat);
  virtual void OnPMT(const TSTablePMT& pmt);
  virtual void OnNIT(const TSTableNIT& /*nit*/) {}
  virtual void OnSDT(const TSTableSDT& /*sdt*/) {}
  virtual void OnEIT(const TSTableEIT& /*eit*/) {}
  virtual void OnTOT(const TSTable& /*tot*/) {}
  virtual void OnTDT(const TSTable& /*tdt*/) {}
  /// A PMT has come on the PID that the tables refuse, as another PID's PMT holds its number (see `GetPMTs`): it
  /// counts among the PID's PMTs, and is neither held nor reported. An override must call it.
  virtual void OnRefusedPMT(uint16_t pid);
  /// No PMT held lists the PID for the programme any more: a new version left it out, or the budget dropped its
  /// PMT. Called before `OnPMT` returns, once for each such PID. `dropped`: the budget dropped the PMT of a programme
  /// that the current PAT lists, whose PMT comes again; only a stream that has carried nothing need go then.
  virtual void OnStreamUnlisted(uint16_t /*pid*/, uint16_t /*program_number*/, bool /*dropped*/) {}
  /// The current PAT is whole, and `programs`, which an earlier one listed, are no longer among its programmes; others
  /// may have left and come back meanwhile. Called before `OnPAT` returns. A new version that comes section by section
  /// lists nothing yet of the sections still to come, so their programmes are not taken for dropped meanwhile.
  virtual void OnProgramsUnlisted(std::span<const uint16_t> /*programs*/) {}
  /// `MayReadSections` has changed its answer for the PID. Not called for the answers that hold from construction.
  virtual void OnMayReadSectionsChanged(uint16_t /*pid*/) {}
  /// Lets go of the PMT held for a number that the current PAT does not list, as its programme has taken another
  /// number, under which its streams go on; it tells `OnStreamUnlisted` nothing.
  void ForgetPMT(uint16_t program_number);

 private:
  /// One-segment ISDB-T sends its PMT on these without a PAT (ARIB TR-B14).
  static bool IsOneSegPMTPID(uint16_t pid) { return pid >= 0x1FC8 && pid <= 0x1FCF; }
  bool IsSIPID(uint16_t pid) const { return ((pid >= kNitPid && pid <= kEitPid) || pid == kTimePid) && !not_dvb_; }
  /// Whether the sections of a PID are read. A one-segment PMT PID is listed when its first packet comes.
  enum class Reading : uint8_t { kNo, kYes, kOnFirstPacket };

  /// Brings the PID's entry in `reads_` up to date with what it depends on.
  void Reclassify(uint16_t pid) {
    const bool read_before = reads_[pid] != Reading::kNo;
    if (pid == kPatPid || IsSIPID(pid) || (listed_[pid] && pat_.IsValid())) {
      reads_[pid] = Reading::kYes;
    } else {
      reads_[pid] = IsOneSegPMTPID(pid) ? Reading::kOnFirstPacket : Reading::kNo;
    }
    if (MayReadSections(pid) != read_before) OnMayReadSectionsChanged(pid);
  }
  static std::array<Reading, kPidCount> ReadFromStart();
  SectionPID& AddSectionPID(uint16_t pid, SectionKind kind);
  void AddMPEG4SectionPIDs(const TSTablePMT& pmt);
  /// Takes the section's programmes into the union of the current version's sections.
  void ListPrograms(const TSTablePAT& pat);
  void CountListed(std::span<const TSTablePAT::Program> programs, int step);
  /// Notes that the section names, or no longer names, the PIDs of its programmes.
  void MarkNamed(std::span<const TSTablePAT::Program> programs, uint8_t section_number, bool named);
  /// A PID is read for PMTs while an entry of the current PAT names it.
  void CountPMTPID(uint16_t pid, int step);
  std::map<uint64_t, uint16_t>& AgesOf(uint16_t program_number) {
    return pmts_by_age_[listed_programs_.test(program_number) ? 1 : 0];
  }
  void StorePMT(const TSTablePMT& pmt);
  /// Whether a PMT of `held`'s number on the PID may replace it.
  bool MayReplace(const TSTablePMT& held, uint16_t pid) const;
  /// Of a PMT section that `MayReplace` refuses: counts it among its PID's PMTs if it is a valid PMT.
  bool OnRefusedPMTSection(uint16_t pid, std::span<const uint8_t> section);
  void CountPMTOf(uint16_t pid);
  /// Whether a section of the current PAT names the PID for the programme's PMT: a PID may carry the PMTs of
  /// programmes that several sections list. A look-up reads the entries of the sections that name the PID.
  bool NamesFor(uint16_t pid, uint16_t program_number) const;
  /// The same section on the same PID: the held PMT, or an equal copy of it.
  static bool IsRepetition(const TSTablePMT& held, const TSTablePMT& pmt);
  /// Of the PMT that `pmt` replaces: notes its PIDs that `pmt` does not list.
  void NoteUnlisted(const TSTablePMT& old, const TSTablePMT& pmt);
  void DropOldPMTs(uint16_t kept);
  /// Of the PMT about to be dropped or replaced.
  void DropPMT(uint16_t program_number);
  /// Keeps the look-ups by PID, of PCR_PIDs and by ES_ID up to date with the PMTs held.
  void Index(const TSTablePMT& pmt, int step);
  /// As `Index(old, -1)` and then `Index(pmt, 1)`, for a PMT that replaces `old` of the same program_number.
  void Reindex(const TSTablePMT& old, const TSTablePMT& pmt);
  void IndexPCRPID(uint16_t pid, int step);
  void IndexPID(uint16_t pid, uint16_t program_number, int step);
  void IndexES(const TSTablePMT::PMTEntry& entry, int step);
  bool IsReferencedES(uint16_t ES_ID) const { return es_references_.contains(ES_ID); }

  /// False, and the end of all SI, for a table that does not belong on that SI PID.
  bool AdmitSI(uint16_t pid, uint8_t table_id);
  /// Reads the early PMTs whose PIDs are read now, and lets go of the rest once the PAT in force is whole.
  void TakeEarlyPMTs();
  bool OnSection(uint16_t pid, std::span<const uint8_t> section);
  bool OnSISection(std::span<const uint8_t> section);
  /// Passes on whether the section of the PAT or of a PMT was taken, and notes one that was not for its CRC_32.
  bool NoteIfSpoilt(bool taken, std::span<const uint8_t> section);
  bool OnPMTSection(uint16_t pid, std::span<const uint8_t> section);
  bool OnMPEG4Section(uint16_t pid, std::span<const uint8_t> section);
  /// Reports the section as `last`, parsed into `next` unless it is a repetition of `last`; the two then change
  /// places, so that each keeps the storage that its parses have grown.
  template <class Table>
  bool Report(std::span<const uint8_t> section, Table& last, Table& next,
              void (TSTableSupervisor::*hook)(const Table&));

  struct Age {
    uint64_t stamp = 0;  // of the last update
    size_t bytes = 0;
    // Of the last valid section of the number that was refused: PID << 48 | size << 32 | CRC_32; 0 for none.
    uint64_t refused = 0;
  };
  /// Gives a held PMT the newest age.
  void Restamp(uint16_t program_number, Age& age);

  static constexpr int32_t kNoProgram = -1;

  TableBudgets budgets_;
  TSTablePAT pat_;
  // The current PAT: the version of its last section with current_next_indicator 1, and of each section_number
  // the programmes that it lists. A programme is listed while any of them lists it.
  std::optional<std::pair<uint16_t, uint8_t>> pat_version_;  // transport_stream_id, version_number
  std::vector<std::vector<TSTablePAT::Program>> pat_sections_;
  // Of each PID, the section_numbers of those sections that name it, so that a look-up by PID reads one section. Made
  // with the first PAT.
  std::vector<std::array<uint64_t, 4>> sections_naming_;
  mutable uint64_t pat_entries_read_ = 0;
  uint8_t pat_last_section_ = 0;                      // the last_section_number of the last section
  std::vector<uint16_t> programs_unlisted_;           // since the PAT was last whole, each once
  std::bitset<UINT16_MAX + 1> unlisted_marks_;        // of those in programs_unlisted_
  std::vector<uint32_t> listed_counts_;               // of the entries that list each, made with the first PAT
  std::bitset<UINT16_MAX + 1> listed_programs_;       // of those counted
  std::array<uint32_t, kPidCount> pmt_pid_counts_{};  // the entries of the current PAT that name each PID
  std::map<uint16_t, TSTablePMT> pmts_;
  // Of each entry of the PMTs held, PID << 16 | program_number; and of each PID its lowest program_number, so that
  // a PCR finds its programme in constant time.
  std::set<uint32_t> programs_of_pids_;
  std::array<int32_t, kPidCount> program_of_pid_;
  std::array<uint32_t, kPidCount> pcr_pid_counts_{};  // the PMTs held that name each PID as their PCR_PID
  std::bitset<kPidCount> reindexed_;                  // scratch of Reindex, all clear between calls
  std::map<uint16_t, uint32_t> es_references_;        // ES_ID to the PMT entries that name it in an SL_descriptor
  std::map<uint16_t, Age> pmt_ages_;                  // the keys of pmts_
  // The stamps of pmt_ages_, of programmes that the current PAT does not list and of those that it lists.
  std::array<std::map<uint64_t, uint16_t>, 2> pmts_by_age_;
  size_t pmt_bytes_ = 0;
  uint64_t pmt_stamp_ = 0;
  uint64_t dropped_pmts_ = 0;
  uint64_t unlistings_ = 0;
  // PID << 16 | program_number of the entries that the PMT being stored has unlisted, told once it is stored; bit 32
  // marks those of a listed programme whose PMT the budget dropped.
  std::vector<uint64_t> unlisted_;
  // Scratch of NoteUnlisted, all 0 between calls: of each PID that the new PMT lists, its stream_type + 1.
  std::vector<uint16_t> listed_types_;
  int64_t most_pmt_repeats_ = 0;
  TSTableNIT nit_;
  TSTableSDT sdt_;
  TSTableEIT eit_;
  TSTable tdt_;
  TSTable tot_;
  // Of each kind, what the next section that is not a repetition of the last is parsed into.
  TSTablePAT next_pat_;
  TSTableNIT next_nit_;
  TSTableSDT next_sdt_;
  TSTableEIT next_eit_;
  TSTable next_tdt_;
  TSTable next_tot_;
  TSTablePMT next_pmt_;  // of a PMT that is neither the one held nor refused
  SPL_MPEG4::MPEG4DescriptorIOD iod_;
  TSSection14496 mpeg4_section_;
  std::map<uint16_t, SectionPID> section_pids_;
  std::bitset<kPidCount> listed_;  // the keys of section_pids_
  // Whether IsSectionPID holds, worked out when the PAT, SI or listed PIDs change rather than for every packet. A
  // byte each, since the test is made for every packet.
  std::array<Reading, kPidCount> reads_ = ReadFromStart();
  SectionAssemblers assemblers_;
  EarlyPMTs early_pmts_;  // until the PAT in force is whole
  bool early_pmts_closed_ = false;
  bool not_dvb_ = false;
  bool pat_seen_ = false;
  bool spoilt_table_seen_ = false;
};

}  // namespace SPL_TS
