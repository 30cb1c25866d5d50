#include "demux/push/programs_table.h"

namespace DMX::PUSH {
namespace {

/// Far above any real multiplex; the keys come from the stream.
constexpr size_t kMaxPrograms = 4096;

}  // namespace

void ProgramsTable::OnPAT(const SPL_TS::TSTablePAT& pat) {
  if (std::exchange(pat_seen_, true)) return;
  for (const auto& program : pat.programs) announced_.emplace(program.PID, program.program_number);
}

void ProgramsTable::OnPMT(const SPL_TS::TSTablePMT& pmt) {
  const Key key{pmt.PID, pmt.program_number};
  const auto stored = pmts_.find(key);
  if (stored != pmts_.end() && stored->second == pmt) return;
  if (stored != pmts_.end() || !IsExpected(key)) ++change_count_;
  if (pmts_.size() >= kMaxPrograms) pmts_.erase(pmts_.begin());
  pmts_[key] = pmt;
}

bool ProgramsTable::IsExpected(const Key& key) const {
  if (announced_.contains(key)) return true;
  // Some multiplexers number a programme differently in the PAT and the PMT: the first on an announced PID passes.
  const Key first_of_pid{key.first, 0};
  const auto announced = announced_.lower_bound(first_of_pid);
  const auto received = pmts_.lower_bound(first_of_pid);
  return announced != announced_.end() && announced->first == key.first &&
         (received == pmts_.end() || received->first.first != key.first);
}

void ProgramsTable::Reset() {
  pat_seen_ = false;
  announced_.clear();
  pmts_.clear();
  change_count_ = 0;
}

}  // namespace DMX::PUSH
