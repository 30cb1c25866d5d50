// Picture order counting (ISO/IEC 14496-10, 8.2.1).
#pragma once

#include <cstdint>

#include "spl/h264/slice.h"

namespace SPL_H264 {

/// TopFieldOrderCnt and BottomFieldOrderCnt. For a field, both hold that field's count.
struct FieldOrderCounts {
  int64_t top = 0;
  int64_t bottom = 0;
};

/// Does not see memory management operations, which lie behind the part of the slice header that is read.
class PictureOrderCounter {
 public:
  /// Takes the first slice of each picture, in decoding order.
  FieldOrderCounts Next(const H264HdrSlice& slice);

 private:
  FieldOrderCounts CountFromLsb(const H264HdrSlice& slice);

  int64_t prev_msb_ = 0;
  int64_t prev_lsb_ = 0;
  uint32_t prev_frame_num_ = 0;
  uint64_t frame_num_offset_ = 0;
};

/// Numbers pictures for output: their order counts, kept running across the wraps of those counts.
class OutputOrderCounter {
 public:
  /// Takes the first slice of each picture, in decoding order.
  int32_t Next(const H264HdrSlice& slice);

 private:
  PictureOrderCounter counter_;
  int64_t prev_count_ = 0;
  int64_t offset_ = 0;
  bool prev_was_idr_ = false;
  uint32_t prev_idr_pic_id_ = 0;
};

}  // namespace SPL_H264
