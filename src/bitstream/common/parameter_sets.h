// Parameter sets kept by identifier, alike in AVC and HEVC.
#pragma once

#include <array>
#include <memory>

#include "bitstream/common/nal_framing.h"

namespace bitstream {

template <class Set, size_t kCount>
using ParameterSets = std::array<std::unique_ptr<Set>, kCount>;

/// The set with this identifier, or null, whatever the identifier.
template <class Set, size_t kCount>
Set* FindParameterSet(const ParameterSets<Set, kCount>& sets, uint32_t id) {
  return id < kCount ? sets[id].get() : nullptr;
}

/// The set that a slice refers to, else `kMissingParameterSet`. Nothing is logged while no set is `active`, so that a
/// stream entered in the middle stays quiet.
template <class Set, size_t kCount>
Set* NeedSet(CodecPass& s, const char* kind, const ParameterSets<Set, kCount>& sets, uint32_t id, const Set* active) {
  if (!s.ok()) return nullptr;
  Set* set = FindParameterSet(sets, id);
  if (!s.Ensure(set != nullptr, kMissingParameterSet) && active) SYNTAX_LOG(s, "Invalid %s %u", kind, id);
  return set;
}

/// Moves a set that was just read, with the bytes it came from, into its slot, whose address stays the same.
template <class Set>
Result StoreSet(const BitstreamContext& context, Set& set, std::unique_ptr<Set>& slot) {
  if (const Result result = avc_raw_copy(context, set.raw)) return result;
  return CatchOutOfMemory([&] {
    if (!slot) slot = std::make_unique<Set>();
    *slot = std::move(set);
    return kOk;
  });
}

}  // namespace bitstream
