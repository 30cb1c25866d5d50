// The pools in which an HEVC header store keeps its slices and pictures for reuse.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "bitstream/hevc/picture.h"
#include "bitstream/hevc/slice_header.h"

namespace bitstream {

template <class Object>
struct hevc_object_pool {
  std::vector<std::unique_ptr<Object>> items;
  size_t used = 0;  ///< So many of the first `items` are handed out.

  /// An object that was released, as it was left, or else a new one; null when memory runs out.
  Object* Acquire() {
    const Result result = CatchOutOfMemory([&] {
      if (used == items.size()) items.push_back(std::make_unique<Object>());
      return kOk;
    });
    return result == kOk ? items[used++].get() : nullptr;
  }

  /// Makes it the next to be handed out. Anything that is not in use is ignored.
  void Release(const Object* object) {
    const auto end = items.begin() + used;
    const auto found = std::find_if(items.begin(), end, [&](const auto& item) { return item.get() == object; });
    if (found == end) return;
    std::rotate(found, found + 1, end);
    --used;
  }
};

using HevcSlicePool = hevc_object_pool<hevc_slice_header>;
using HevcPicturePool = hevc_object_pool<hevc_picture>;

/// More than any level allows a picture. It bounds the pool of a stream that never starts a new one.
inline constexpr size_t kHevcMaxSliceSegments = 1024;

/// A full pool hands out its last slice again.
inline hevc_slice_header* hevc_slice_pool_acquire(HevcSlicePool& pool) {
  pool.used = std::min(pool.used, kHevcMaxSliceSegments - 1);
  return pool.Acquire();
}

inline void hevc_slice_pool_release(HevcSlicePool& pool, const hevc_slice_header* slice) { pool.Release(slice); }
inline hevc_picture* hevc_picture_pool_acquire(HevcPicturePool& pool) { return pool.Acquire(); }
inline void hevc_picture_pool_release(HevcPicturePool& pool, const hevc_picture* picture) { pool.Release(picture); }

/// Each empties the pool, freeing every object it made.
inline void hevc_slice_pool_init(HevcSlicePool& pool) { pool = {}; }
inline void hevc_slice_pool_free(HevcSlicePool& pool) { pool = {}; }
inline void hevc_picture_pool_init(HevcPicturePool& pool) { pool = {}; }
inline void hevc_picture_pool_free(HevcPicturePool& pool) { pool = {}; }

}  // namespace bitstream
