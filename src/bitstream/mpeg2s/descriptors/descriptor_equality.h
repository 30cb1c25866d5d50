// Equality by content for the descriptors of each tag space. Every class brings its own through `Concrete`, so
// nothing here changes when one is added.
#pragma once

#include <algorithm>

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

/// The same descriptors in the same order; two empty references are alike.
inline bool DescriptorListEqual(const DescriptorList& a, const DescriptorList& b) { return a == b; }

/// The same, but an empty reference equals nothing: for the loops of an application information section. A
/// descriptor that no class of the table reads compares by its bytes, so that an unchanged table stays equal.
inline bool AitDescriptorListEqual(const DescriptorList& a, const DescriptorList& b) {
  return a == b && std::ranges::none_of(a, [](const Shared<Descriptor>& descriptor) { return !descriptor; });
}

inline bool SpliceDescriptorEqual(const SpliceDescriptor& a, const SpliceDescriptor& b) { return a.Equals(b); }
inline bool BiopDescriptorEqual(const BiopDescriptor& a, const BiopDescriptor& b) { return a.Equals(b); }

}  // namespace bitstream
