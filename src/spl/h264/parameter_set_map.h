// The parameter sets of one kind that a stream has sent, by id.
#pragma once

#include <cstdint>
#include <map>

#include "spl/frame/consumer.h"
#include "spl/ves/start_code.h"

namespace SPL_H264 {

/// Holds only sets whose ids are in range, so no stream can make it grow without limit.
template <class Set>
class ParameterSetMap {
 public:
  /// Replaces any older set of the same id. False for a set that is not valid or has an id out of range.
  bool File(const Set& set) {
    if (!set.IsValid() || !set.HasIdInRange()) return false;
    sets_.insert_or_assign(set.GetId(), set);
    return true;
  }

  /// Parses and files a set, and returns its event. One that is refused leaves `current` as it was; so does an SPS
  /// whose VUI the next input may complete.
  SPL::BaseEvent* Take(SPL::HeaderSlot<Set>& current, uint64_t position, const uint8_t* data, uint32_t size) {
    Set set;
    if (!set.Parse(data, size)) return nullptr;
    if constexpr (requires { set.vui_cut_off; }) {
      if (set.vui_cut_off && SPL_VES::MayBeCutOff(data, size)) return nullptr;
    }
    if (!File(set)) return nullptr;
    current.header = set;
    return current.Emit(position, data, size);
  }

  const Set* Find(uint32_t id) const {
    const auto entry = sets_.find(id);
    return entry == sets_.end() ? nullptr : &entry->second;
  }

  void Clear() { sets_.clear(); }

 private:
  std::map<uint32_t, Set> sets_;
};

}  // namespace SPL_H264
