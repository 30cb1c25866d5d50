/*
 * Decides for each slice whether it opens a new picture by comparing its header with the slice
 * before it, and has the picture order count worked out for those that do. The three helpers
 * compare two headers and keep nothing, while the class remembers which fields of the current
 * frame have come. Slices must therefore arrive in stream order.
 */
#include "spl/h264/state_slices.h"

namespace SPL_H264 {
namespace {

bool BeginsFrame(const H264HdrSlice& previous, const H264HdrSlice& current) {
  return (current.IsIDR() && previous.IsValid() && !previous.IsIDR()) || current.frame_num != previous.frame_num ||
         current.field_pic_flag != previous.field_pic_flag;
}

// Of `nal_ref_idc` only zero against non-zero counts, so 2 after 3 is still the same picture.
bool IdentityDiffers(const H264HdrSlice& previous, const H264HdrSlice& current) {
  return (current.IsIDR() && previous.IsIDR() && current.idr_pic_id != previous.idr_pic_id) ||
         (current.nal_ref_idc == 0) != (previous.nal_ref_idc == 0) ||
         current.pic_parameter_set_id != previous.pic_parameter_set_id;
}

bool OrderDiffers(const H264HdrSlice& previous, const H264HdrSlice& current) {
  if (previous.pic_order_cnt_type == 0) {
    // Between fields the lsb is not compared; there a change of parity tells the pictures apart.
    return (!previous.field_pic_flag && current.pic_order_cnt_lsb != previous.pic_order_cnt_lsb) ||
           current.delta_pic_order_cnt_bottom != previous.delta_pic_order_cnt_bottom;
  }
  return previous.pic_order_cnt_type == 1 && current.delta_pic_order_cnt != previous.delta_pic_order_cnt;
}

}  // namespace

void H264StateSlices::ProcessSlice(const H264HdrSlice& slice) {
  // Later slices of a picture stop here, so `order_` advances once per picture.
  if (KeepSlice(slice)) ComputePicOrderCnt(slice);
}

bool H264StateSlices::KeepSlice(const H264HdrSlice& slice) {
  TestSlice(last_slice_, slice);
  last_slice_ = slice;
  return new_picture_;
}

bool H264StateSlices::TestSlice(const H264HdrSlice& previous, const H264HdrSlice& current) {
  new_picture_ = IsFirstSliceOfPicture(previous, current);
  // Cleared only after the test has read it, so a forced picture lasts for one test.
  force_new_picture_ = false;
  return new_picture_;
}

bool H264StateSlices::IsFirstSliceOfPicture(const H264HdrSlice& previous, const H264HdrSlice& current) {
  bool is_first = !previous.IsValid() || !current.IsValid() || IdentityDiffers(previous, current) ||
                  OrderDiffers(previous, current);
  bool& this_field_seen = current.bottom_field_flag ? bottom_field_seen_ : top_field_seen_;
  bool& other_field_seen = current.bottom_field_flag ? top_field_seen_ : bottom_field_seen_;

  if (BeginsFrame(previous, current)) {
    is_first = true;
    // A frame or an invalid slice leaves both marks clear.
    this_field_seen = current.IsValid() && current.field_pic_flag;
    other_field_seen = false;
  }
  if (!previous.field_pic_flag || !current.field_pic_flag) return is_first || force_new_picture_;

  if (current.bottom_field_flag != previous.bottom_field_flag) {
    // For top, bottom, top, bottom under one `frame_num`, the third finds both marks set, counts
    // as first and clears the bottom mark, so that the fourth pairs with it.
    is_first |= other_field_seen;
    // A third field under one frame_num opens the next pair of non-reference fields.
    if (this_field_seen) other_field_seen = false;
    this_field_seen = true;
  }
  return is_first;
}

void H264StateSlices::ComputePicOrderCnt(const H264HdrSlice& slice) { pic_order_cnt_ = order_.Next(slice).top; }

}  // namespace SPL_H264
