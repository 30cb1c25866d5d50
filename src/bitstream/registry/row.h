// The rows that tie a tag or a table_id to a class. Each family lists its own, in a file named *_rows.cpp.
#pragma once

#include <memory>
#include <span>

#include "bitstream/common/stream.h"
#include "bitstream/mpeg2s/descriptors/tags.h"

namespace bitstream {

struct Row {
  TagSpace space;
  uint8_t first_tag;
  uint8_t last_tag;
  std::shared_ptr<TaggedObject> (*create)();
};

using Rows = std::span<const Row>;

inline constexpr size_t kTagSpaceCount = static_cast<size_t>(TagSpace::kSection) + 1;

/// A descriptor or section class under its own tag. A section that serves more ids names each range in a row.
template <class T>
constexpr Row RowOf(uint8_t first_tag = T::kTag, uint8_t last_tag = 0) {
  return {T::kSpace, first_tag, last_tag ? last_tag : first_tag,
          []() -> std::shared_ptr<TaggedObject> { return std::make_shared<T>(); }};
}

/// A new object, at its defaults, of the class for `tag`; null if there is none.
std::shared_ptr<TaggedObject> CreateObject(TagSpace space, uint8_t tag);

}  // namespace bitstream
