/*
 * Computes picture order counts by the three methods of the standard and turns them into a running
 * output number. OutputOrderCounter::Next gets the counts of both fields from
 * PictureOrderCounter::Next, takes the lower and adds an offset that makes up for wraps and
 * restarts. Both classes keep state from the pictures before, so the order of calls decides the
 * result.
 */
#include "spl/h264/picture_order.h"

#include <algorithm>
#include <numeric>

namespace SPL_H264 {
namespace {

int64_t MaxPicOrderCntLsb(const H264HdrSlice& slice) {
  return int64_t{1} << (slice.log2_max_pic_order_cnt_lsb_minus4 + 4);
}

/// 8.2.1.2. The sums are unsigned so that a hostile stream's offsets wrap instead of overflowing.
FieldOrderCounts CountFromCycle(const H264HdrSlice& slice, uint64_t frame_index) {
  const bool is_reference = slice.nal_ref_idc != 0;
  const uint32_t cycle_length = slice.num_ref_frames_in_pic_order_cnt_cycle;
  // Without a cycle this stays 0, so the division below is not reached with a zero divisor.
  uint64_t abs_frame_num = cycle_length != 0 ? frame_index : 0;
  if (!is_reference && abs_frame_num > 0) --abs_frame_num;

  uint64_t count = 0;
  if (abs_frame_num > 0) {
    const auto sum_of_offsets = [&](uint64_t n) {
      return std::accumulate(slice.offset_for_ref_frame.data(), slice.offset_for_ref_frame.data() + n, uint64_t{0});
    };
    // Whole cycles first, then the begun one: offsets {2, 4} and abs_frame_num 5 give 2 * 6 + 2 =
    // 14.
    count = (abs_frame_num - 1) / cycle_length * sum_of_offsets(cycle_length) +
            sum_of_offsets((abs_frame_num - 1) % cycle_length + 1);
  }
  if (!is_reference) count += slice.offset_for_non_ref_pic;
  count += slice.delta_pic_order_cnt[0];

  const uint64_t bottom = count + slice.offset_for_top_to_bottom_field;
  if (!slice.field_pic_flag) {
    return {static_cast<int64_t>(count), static_cast<int64_t>(bottom + slice.delta_pic_order_cnt[1])};
  }
  const auto field = static_cast<int64_t>(slice.bottom_field_flag ? bottom : count);
  return {field, field};
}

/// 8.2.1.3.
FieldOrderCounts CountFromFrameNum(const H264HdrSlice& slice, uint64_t frame_index) {
  const auto count = static_cast<int64_t>(2 * frame_index - (slice.nal_ref_idc == 0 ? 1 : 0));
  return {count, count};
}

}  // namespace

FieldOrderCounts PictureOrderCounter::Next(const H264HdrSlice& slice) {
  // The state must be cleared before the comparison, or the fall of frame_num at an IDR picture
  // would pass for a wrap.
  if (slice.IsIDR()) *this = {};
  if (slice.frame_num < prev_frame_num_) frame_num_offset_ += uint64_t{1} << (slice.log2_max_frame_num_minus4 + 4);
  prev_frame_num_ = slice.frame_num;

  if (slice.pic_order_cnt_type == 0) return CountFromLsb(slice);
  const uint64_t frame_index = frame_num_offset_ + slice.frame_num;
  return slice.pic_order_cnt_type == 1 ? CountFromCycle(slice, frame_index) : CountFromFrameNum(slice, frame_index);
}

// 8.2.1.1.
FieldOrderCounts PictureOrderCounter::CountFromLsb(const H264HdrSlice& slice) {
  const int64_t max_lsb = MaxPicOrderCntLsb(slice);
  const int64_t lsb = slice.pic_order_cnt_lsb;
  int64_t msb = prev_msb_;
  // A large jump is taken for a wrap: with max_lsb 16, going from 14 to 2 adds 16, and going from
  // 2 to 14 takes 16 off.
  if (prev_lsb_ - lsb >= max_lsb / 2) msb += max_lsb;
  if (lsb - prev_lsb_ > max_lsb / 2) msb -= max_lsb;
  if (slice.nal_ref_idc != 0) {
    prev_msb_ = msb;
    prev_lsb_ = lsb;
  }
  return {msb + lsb, msb + lsb + (slice.field_pic_flag ? 0 : slice.delta_pic_order_cnt_bottom)};
}

int32_t OutputOrderCounter::Next(const H264HdrSlice& slice) {
  const FieldOrderCounts fields = counter_.Next(slice);
  const int64_t count = static_cast<int32_t>(std::min(fields.top, fields.bottom));
  const int64_t max_lsb = MaxPicOrderCntLsb(slice);
  const bool is_idr = slice.IsValid() && slice.IsIDR();

  // Successive IDR pictures may all count 0; a step of 1 keeps their numbers apart, as in 0, 1, 2.
  if (is_idr && prev_was_idr_ && slice.idr_pic_id != prev_idr_pic_id_) {
    ++offset_;
  } else if (prev_count_ - count >= max_lsb / 2) {
    // With max_lsb 16, a count that falls from 14 to 0 raises the offset by 16, so the output goes
    // from 14 to 16.
    offset_ += max_lsb;
  } else if (count - prev_count_ > max_lsb / 2 + 2) {
    offset_ -= max_lsb;
  }
  prev_count_ = count;
  prev_was_idr_ = is_idr;
  prev_idr_pic_id_ = slice.idr_pic_id;
  return static_cast<int32_t>(count + offset_);
}

}  // namespace SPL_H264
