// Tells which H.264 slice begins a new picture (ISO/IEC 14496-10, 7.4.1.2.4), and that picture's order count.
#pragma once

#include <cstdint>

#include "spl/h264/picture_order.h"
#include "spl/h264/slice.h"

namespace SPL_H264 {

class H264StateSlices {
 public:
  /// Takes every slice of the stream in turn. Each field counts as a picture.
  void ProcessSlice(const H264HdrSlice& slice);
  /// As `ProcessSlice` without the order count; true for a new picture.
  bool KeepSlice(const H264HdrSlice& slice);
  /// The same test on two given slices, of which neither is kept.
  bool TestSlice(const H264HdrSlice& previous, const H264HdrSlice& current);

  /// The result of the last test.
  bool IsNewPicture() const { return new_picture_; }
  /// The next test finds a new picture, unless both of its slices are fields.
  void ForceNewPicture() { force_new_picture_ = true; }

  /// A field's own count; for a frame, TopFieldOrderCnt.
  int64_t GetPicOrderCnt() const { return pic_order_cnt_; }
  int32_t GetPicOrderCnt32() const { return static_cast<int32_t>(pic_order_cnt_); }
  /// Takes the first slice of each picture; independent of the other operations.
  int32_t ComputeOutputOrder(const H264HdrSlice& slice) { return output_order_.Next(slice); }

  void Reset() { *this = {}; }

 private:
  bool IsFirstSliceOfPicture(const H264HdrSlice& previous, const H264HdrSlice& current);
  void ComputePicOrderCnt(const H264HdrSlice& slice);

  int64_t pic_order_cnt_ = 0;
  PictureOrderCounter order_;
  OutputOrderCounter output_order_;
  bool top_field_seen_ = false;
  bool bottom_field_seen_ = false;
  bool force_new_picture_ = false;
  bool new_picture_ = false;
  H264HdrSlice last_slice_;
};

}  // namespace SPL_H264
