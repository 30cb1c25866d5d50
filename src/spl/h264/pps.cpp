/*
 * Parses a picture parameter set up to the point where the High profile fields would begin.
 * ParseNal reads the fields in bitstream order; since many have variable length, even values that
 * are not kept must be read to reach the next. Read errors are tested once, near the end, so the
 * set becomes valid only if the data held all these fields.
 */
#include "spl/h264/pps.h"

#include "spl/h264/annex_b.h"

namespace SPL_H264 {
namespace {

constexpr uint32_t kMaxSliceGroups = 8;

enum SliceGroupMapType : uint8_t {
  kInterleaved = 0,
  kForeground = 2,
  kBoxOut = 3,
  kRasterScan = 4,
  kWipe = 5,
  kExplicit = 6,
};

/// more_rbsp_data() (ISO/IEC 14496-10, 7.2): anything but the stop bit and zeros is left.
bool HasMoreRbspData(SPL::BitstreamReader& reader) {
  // A first bit of 0 cannot be the stop bit, so data follows. After a 1, only another 1 proves
  // that it was data: 1000 0000 gives false, 1010 0000 true.
  if (!reader.ReadBit()) return !reader.HasError();
  while (!reader.HasError()) {
    if (reader.ReadBit()) return true;
  }
  return false;
}

}  // namespace

bool H264HdrPictParSet::Parse(const uint8_t* data, uint32_t size) { return ParseUnit(*this, kNalPps, data, size); }

bool H264HdrPictParSet::ParseNal(const uint8_t* nal, uint32_t size) {
  if (!ParseHeaderByte(nal, size, kNalPps)) return false;
  Reset();
  SPL::BitstreamReader reader = BoundedRbspReader(nal + 1, size - 1);
  pic_parameter_set_id = reader.ReadUE();
  seq_parameter_set_id = reader.ReadUE();
  entropy_coding_mode_flag = reader.ReadBit();
  bottom_field_pic_order_in_frame_present_flag = reader.ReadBit();
  num_slice_groups_minus1 = reader.ReadUE();
  // Lets 1 to 8 groups pass, which also bounds the first two loops of ParseSliceGroupMap.
  if (num_slice_groups_minus1 >= kMaxSliceGroups) return false;
  if (num_slice_groups_minus1 > 0) ParseSliceGroupMap(reader);
  num_ref_idx_l0_default_active_minus1 = reader.ReadUE();
  num_ref_idx_l1_default_active_minus1 = reader.ReadUE();
  weighted_pred_flag = reader.ReadBit();
  weighted_bipred_idc = reader.ReadBits(2);
  pic_init_qp_minus26 = reader.ReadSE();
  pic_init_qs_minus26 = reader.ReadSE();
  chroma_qp_index_offset = reader.ReadSE();
  deblocking_filter_control_present_flag = reader.ReadBit();
  constrained_intra_pred_flag = reader.ReadBit();
  redundant_pic_cnt_present_flag = reader.ReadBit();
  if (reader.HasError()) return false;
  // Comes after the error test because the search may run past the end of the data, and last
  // because it uses up bits.
  more_rbsp_data = HasMoreRbspData(reader);
  return SetValid();
}

void H264HdrPictParSet::ParseSliceGroupMap(SPL::BitstreamReader& reader) {
  slice_group_map_type = reader.ReadUE();
  switch (slice_group_map_type) {
    case kInterleaved:
      for (uint32_t i = 0; i <= num_slice_groups_minus1; ++i) reader.ReadUE();  // run_length_minus1
      break;
    case kForeground:
      for (uint32_t i = 0; i < 2 * num_slice_groups_minus1; ++i) reader.ReadUE();  // top_left, bottom_right
      break;
    case kBoxOut:
    case kRasterScan:
    case kWipe:
      slice_group_change_direction_flag = reader.ReadBit();
      slice_group_change_rate_minus1 = reader.ReadUE();
      break;
    case kExplicit:
      pic_size_in_map_units_minus1 = reader.ReadUE();
      // The 64-bit index lets the loop end even for a size field of 0xFFFFFFFF, and the error test
      // stops it once the data has run out.
      for (uint64_t i = 0; i <= pic_size_in_map_units_minus1 && !reader.HasError(); ++i) {
        // Three groups need 2 bits for an id, eight need 3.
        reader.ReadBits(CeilLog2(num_slice_groups_minus1 + 1));  // slice_group_id
      }
      break;
    default:
      break;
  }
}

}  // namespace SPL_H264
