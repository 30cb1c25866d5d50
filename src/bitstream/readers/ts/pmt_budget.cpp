/*
 * Sorts the kept PMTs by age into listed and unlisted ones.
 */
#include "bitstream/readers/ts/pmt_budget.h"

namespace bitstream::stream_reader::ts {

void PmtBudget::SetListed(const std::bitset<UINT16_MAX + 1>& listed) {
  listed_programs_ = listed;
  listed_count_ = listed.count();
  listed_.clear();
  unlisted_.clear();
  // The stamps survive a new PAT, so a programme that changes sides keeps its age.
  for (const auto& [program_number, stamp] : ages_) AgesOf(program_number)[stamp] = program_number;
}

void PmtBudget::Forget(uint16_t program_number) {
  const auto age = ages_.find(program_number);
  if (age == ages_.end()) return;
  AgesOf(program_number).erase(age->second);
  ages_.erase(age);
}

}  // namespace bitstream::stream_reader::ts
