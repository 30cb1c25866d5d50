// Which PMTs a transport-stream reader keeps, so that a flood of programme numbers does not grow it without end.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>

namespace bitstream::stream_reader::ts {

/// Those of the programmes that the current PAT lists stay, up to a limit that no multiplex reaches; of the others
/// a few stay, those filed last.
class PmtBudget {
 public:
  static constexpr size_t kMaxUnlisted = 256;
  static constexpr size_t kMax = 1024;

  /// The programmes of the current PAT, program_number 0 (the network PID) aside.
  void SetListed(const std::bitset<UINT16_MAX + 1>& listed);
  /// Whether it keeps the PMT of every programme that the PAT lists, or of as many as it keeps of them when the PAT
  /// lists more.
  bool HoldsListed() const { return listed_.size() >= std::min(listed_count_, kMax - unlisted_.size()); }
  /// Notes that the PMT of `program_number` was filed, and calls `drop(number)` for each that is no longer kept.
  template <class Drop>
  void Filed(uint16_t program_number, Drop&& drop) {
    Forget(program_number);
    ages_[program_number] = ++stamp_;
    AgesOf(program_number)[stamp_] = program_number;
    for (auto* ages : {&unlisted_, &listed_}) {
      const size_t limit = ages == &unlisted_ ? kMaxUnlisted : kMax - unlisted_.size();
      while (ages->size() > limit) {
        const uint16_t oldest = ages->begin()->second;
        Forget(oldest);
        ++dropped_;
        drop(oldest);
      }
    }
  }
  uint64_t GetDroppedCount() const { return dropped_; }

 private:
  std::map<uint64_t, uint16_t>& AgesOf(uint16_t program_number) {
    return listed_programs_[program_number] ? listed_ : unlisted_;
  }
  void Forget(uint16_t program_number);

  std::bitset<UINT16_MAX + 1> listed_programs_;
  size_t listed_count_ = 0;              // of listed_programs_
  std::map<uint16_t, uint64_t> ages_;    // the stamp of each kept
  std::map<uint64_t, uint16_t> listed_;  // by stamp
  std::map<uint64_t, uint16_t> unlisted_;
  uint64_t stamp_ = 0;
  uint64_t dropped_ = 0;
};

}  // namespace bitstream::stream_reader::ts
