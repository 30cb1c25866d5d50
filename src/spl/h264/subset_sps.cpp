/*
 * Reads a subset SPS: ordinary SPS data first, then the extension that its `profile_idc` selects,
 * scalable or multiview. One bit reader runs through all the steps, so each must consume exactly
 * its own syntax before the next begins. The object becomes valid only at the end, once the SPS
 * data and any scalable VUI have been read.
 */
#include "spl/h264/subset_sps.h"

#include <algorithm>

#include "spl/h264/annex_b.h"

namespace SPL_H264 {
namespace {

// The first two profiles bring the scalable extension, the last two the multiview one; after any
// other, nothing beyond the SPS data is read.
enum Profile : uint8_t { kScalableBaseline = 83, kScalableHigh = 86, kMultiviewHigh = 118, kStereoHigh = 128 };

constexpr uint32_t kMaxVuiEntries = 1024;

/// False when an HRD is cut off.
bool ReadVuiEntry(SPL::BitstreamReader& reader, H264SvcVuiEntry& entry) {
  // The last slot may be filled more than once, so values of an earlier entry must not show
  // through where a flag leaves fields out.
  entry = {};
  entry.vui_ext_dependency_id = reader.ReadBits(3);
  entry.vui_ext_quality_id = reader.ReadBits(4);
  entry.vui_ext_temporal_id = reader.ReadBits(3);
  entry.vui_ext_timing_info_present_flag = reader.ReadBit();
  if (entry.vui_ext_timing_info_present_flag) {
    entry.vui_ext_num_units_in_tick = reader.ReadBits(32);
    entry.vui_ext_time_scale = reader.ReadBits(32);
    entry.vui_ext_fixed_frame_rate_flag = reader.ReadBit();
  }
  entry.vui_ext_nal_hrd_parameters_present_flag = reader.ReadBit();
  if (entry.vui_ext_nal_hrd_parameters_present_flag && !H264HdrSubSetSPS::ParseSvcHrd(reader, entry.nal_hrd)) {
    return false;
  }
  entry.vui_ext_vcl_hrd_parameters_present_flag = reader.ReadBit();
  if (entry.vui_ext_vcl_hrd_parameters_present_flag && !H264HdrSubSetSPS::ParseSvcHrd(reader, entry.vcl_hrd)) {
    return false;
  }
  // Coded once for both HRDs, and only if at least one is there; reading it otherwise would shift
  // all that follows by a bit.
  if (entry.vui_ext_nal_hrd_parameters_present_flag || entry.vui_ext_vcl_hrd_parameters_present_flag) {
    entry.vui_ext_low_delay_hrd_flag = reader.ReadBit();
  }
  entry.vui_ext_pic_struct_present_flag = reader.ReadBit();
  return true;
}

}  // namespace

bool H264HdrSubSetSPS::Parse(const uint8_t* data, uint32_t size) { return ParseUnit(*this, kNalSubsetSps, data, size); }

bool H264HdrSubSetSPS::ParseNal(const uint8_t* nal, uint32_t size) {
  if (!ParseHeaderByte(nal, size, kNalSubsetSps)) return false;
  SPL::BitstreamReader reader = BoundedRbspReader(nal + 1, size - 1);
  if (!sps.ParseData(reader)) return false;
  // `ParseData` starts behind the NAL header, so the inner set gets these two from the outer unit.
  sps.nal_ref_idc = nal_ref_idc;
  sps.nal_unit_type = nal_unit_type;

  if (sps.profile_idc == kScalableBaseline || sps.profile_idc == kScalableHigh) {
    ParseSvcExtension(reader, sps.ChromaArrayType);
    svc_vui_parameters_present_flag = reader.ReadBit();
    if (svc_vui_parameters_present_flag && !ParseSvcVui(reader)) return false;
  } else if (sps.profile_idc == kMultiviewHigh || sps.profile_idc == kStereoHigh) {
    const bool bit_equal_to_one = reader.ReadBit();
    if (bit_equal_to_one) ParseMvcViews(reader);
  }
  return SetValid();
}

void H264HdrSubSetSPS::ParseSvcExtension(SPL::BitstreamReader& reader, uint32_t chroma_array_type) {
  svc = {};
  svc.inter_layer_deblocking_filter_control_present_flag = reader.ReadBit();
  svc.extended_spatial_scalability_idc = reader.ReadBits(2);
  // Presence depends on the chroma format: 4:2:0 (1) has both phases, 4:2:2 (2) only the
  // horizontal one, and 4:4:4 or monochrome neither.
  if (chroma_array_type == 1 || chroma_array_type == 2) svc.chroma_phase_x_plus1_flag = reader.ReadBit();
  if (chroma_array_type == 1) svc.chroma_phase_y_plus1 = reader.ReadBits(2);
  if (svc.extended_spatial_scalability_idc == 1) {
    if (chroma_array_type > 0) {
      svc.seq_ref_layer_chroma_phase_x_plus1_flag = reader.ReadBit();
      svc.seq_ref_layer_chroma_phase_y_plus1 = reader.ReadBits(2);
    }
    svc.seq_scaled_ref_layer_left_offset = reader.ReadSE();
    svc.seq_scaled_ref_layer_top_offset = reader.ReadSE();
    svc.seq_scaled_ref_layer_right_offset = reader.ReadSE();
    svc.seq_scaled_ref_layer_bottom_offset = reader.ReadSE();
  }
  svc.seq_tcoeff_level_prediction_flag = reader.ReadBit();
  if (svc.seq_tcoeff_level_prediction_flag) svc.adaptive_tcoeff_level_prediction_flag = reader.ReadBit();
  svc.slice_header_restriction_flag = reader.ReadBit();
}

bool H264HdrSubSetSPS::ParseSvcVui(SPL::BitstreamReader& reader) {
  vui_ext_num_entries_minus1 = reader.ReadUE();
  // The coded value is one less than the count, so 1023 passes as 1024 entries and 1024 is
  // refused.
  if (vui_ext_num_entries_minus1 >= kMaxVuiEntries) return false;
  for (size_t i = 0; i <= vui_ext_num_entries_minus1 && !reader.HasError(); ++i) {
    // Entries beyond the array are still read, to keep the reader in step, and overwrite the last
    // slot: with 4 slots, entries 3, 4 and 5 would all go to slot 3.
    if (!ReadVuiEntry(reader, vui_entries[std::min(i, vui_entries.size() - 1)])) return false;
  }
  // `ReadVuiEntry` reports only a cut within an HRD; data that end in its other fields are noticed
  // here.
  return !reader.HasError();
}

bool H264HdrSubSetSPS::ParseSvcHrd(SPL::BitstreamReader& reader, H264HrdParameters& hrd) { return hrd.Read(reader); }

// Takes the view count alone; the rest of the multiview extension stays unread.
void H264HdrSubSetSPS::ParseMvcViews(SPL::BitstreamReader& reader) { num_views_minus1 = reader.ReadUE(); }

}  // namespace SPL_H264
