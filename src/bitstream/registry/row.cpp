/*
 * Builds one index from the rows of the families, by tag space and tag, and makes objects through
 * it. The list in families.inc is expanded twice, first to declare the functions and then to fill
 * kFamilies, so a family takes part only if it is in that list. CreateObject builds the index on
 * its first call and later only reads it.
 */
#include "bitstream/registry/row.h"

#include <array>
#include <cassert>

namespace bitstream {

#define FAMILY(rows) Rows rows();
#include "bitstream/registry/families.inc"
#undef FAMILY

namespace {

constexpr Rows (*kFamilies[])() = {
#define FAMILY(rows) rows,
#include "bitstream/registry/families.inc"
#undef FAMILY
};

using Index = std::array<std::array<const Row*, 256>, kTagSpaceCount>;

Index BuildIndex() {
  Index index{};
  for (const auto family : kFamilies) {
    for (const Row& row : family()) {
      // The counter is wider than uint8_t, because in a row that ends at 255 a byte would wrap to
      // 0 and never leave the loop.
      for (unsigned tag = row.first_tag; tag <= row.last_tag; ++tag) {
        const Row*& slot = index[static_cast<size_t>(row.space)][tag];
        assert(!slot && "two classes claim one tag");
        slot = &row;
      }
    }
  }
  return index;
}

}  // namespace

std::shared_ptr<TaggedObject> CreateObject(TagSpace space, uint8_t tag) {
  static const Index kIndex = BuildIndex();
  const Row* row = kIndex[static_cast<size_t>(space)][tag];
  return row ? row->create() : nullptr;
}

}  // namespace bitstream
