/*
 * Reads SVC scalability SEI payloads field by field into plain members. H264ScalabilityInfo passes
 * one reader to layer after layer, and inside a layer each step starts at the bit where the step
 * before it ended, so the order in H264ScalableLayer::Read must stay. ReadIdsAndFlags comes first
 * because the flags it stores decide which fields the later steps read. A count beyond its limit
 * ends that layer and the loop over the layers with it, since the start of the next field is then
 * unknown. The two smaller payloads are each read in one go.
 */
#include "spl/h264/sei_svc_payloads.h"

#include "spl/h264/vui.h"

namespace SPL_H264 {
namespace {

// Bounds the loops below: a damaged Exp-Golomb code can claim billions of entries.
constexpr uint32_t kMaxListCount = 128;
constexpr uint32_t kLayerIdLimit = 2048;

/// Reads a count and then `count + extra` values, of which the last is kept.
bool ReadList(SPL::BitstreamReader& reader, uint32_t& count, uint32_t extra, uint32_t& last_value) {
  count = reader.ReadUE();
  // On failure the oversized count stays in the caller's field, while `last_value` is untouched.
  if (count > kMaxListCount) return false;
  // With count 2 and extra 1 this reads three values; with 0 and 0 it reads none and `last_value`
  // keeps what it had.
  for (uint32_t i = 0; i < count + extra; ++i) last_value = reader.ReadUE();
  return true;
}

}  // namespace

bool H264ScalableLayer::Read(SPL::BitstreamReader& reader) {
  *this = {};
  ReadIdsAndFlags(reader);
  ReadFormat(reader);
  // A failure leaves the remaining fields at the defaults that the assignment above restored.
  if (!ReadRegions(reader) || !ReadDependencies(reader)) return false;
  if (bitstream_restriction_info_present_flag) ReadBitstreamRestriction(reader, *this);
  if (layer_conversion_flag) ReadConversion(reader);
  return true;
}

void H264ScalableLayer::ReadIdsAndFlags(SPL::BitstreamReader& reader) {
  layer_id = reader.ReadUE();
  priority_id = reader.ReadBits(6);
  discardable_flag = reader.ReadBit();
  dependency_id = reader.ReadBits(3);
  quality_id = reader.ReadBits(4);
  temporal_id = reader.ReadBits(3);
  // The addresses stand in bitstream order, one bit each; changing the order would put bits into
  // the wrong flags.
  for (uint8_t* flag :
       {&sub_pic_layer_flag, &sub_region_layer_flag, &iroi_division_info_present_flag, &profile_level_info_present_flag,
        &bitrate_info_present_flag, &frm_rate_info_present_flag, &frm_size_info_present_flag,
        &layer_dependency_info_present_flag, &parameter_sets_info_present_flag,
        &bitstream_restriction_info_present_flag, &exact_inter_layer_pred_flag}) {
    *flag = reader.ReadBit();
  }
  // This bit exists only for these two kinds of layer. Reading it otherwise would shift the two
  // flags behind it.
  if (sub_pic_layer_flag || iroi_division_info_present_flag) exact_sample_value_match_flag = reader.ReadBit();
  layer_conversion_flag = reader.ReadBit();
  layer_output_flag = reader.ReadBit();
}

void H264ScalableLayer::ReadFormat(SPL::BitstreamReader& reader) {
  if (profile_level_info_present_flag) layer_profile_level_idc = reader.ReadBits(24);
  if (bitrate_info_present_flag) {
    avg_bitrate = reader.ReadBits(16);
    max_bitrate_layer = reader.ReadBits(16);
    max_bitrate_layer_representation = reader.ReadBits(16);
    max_bitrate_calc_window = reader.ReadBits(16);
  }
  if (frm_rate_info_present_flag) {
    constant_frm_rate_idc = reader.ReadBits(2);
    avg_frm_rate = reader.ReadBits(16);
  }
  // The division into regions counts in macroblocks of the frame, so it brings the frame size
  // along even when frm_size_info_present_flag is 0.
  if (frm_size_info_present_flag || iroi_division_info_present_flag) {
    frm_width_in_mbs_minus1 = reader.ReadUE();
    frm_height_in_mbs_minus1 = reader.ReadUE();
  }
}

bool H264ScalableLayer::ReadRegions(SPL::BitstreamReader& reader) {
  if (sub_region_layer_flag) {
    base_region_layer_id = reader.ReadUE();
    dynamic_rect_flag = reader.ReadBit();
    // Only a fixed rectangle is coded here; for a dynamic one the offsets and sizes stay 0.
    if (!dynamic_rect_flag) {
      horizontal_offset = reader.ReadBits(16);
      vertical_offset = reader.ReadBits(16);
      region_width = reader.ReadBits(16);
      region_height = reader.ReadBits(16);
    }
  }
  if (sub_pic_layer_flag) roi_id = reader.ReadUE();
  if (!iroi_division_info_present_flag) return true;

  iroi_grid_flag = reader.ReadBit();
  if (iroi_grid_flag) {
    grid_width_in_mbs_minus1 = reader.ReadUE();
    grid_height_in_mbs_minus1 = reader.ReadUE();
    return true;
  }
  num_rois_minus1 = reader.ReadUE();
  // The value is one less than the number of rounds, so the limit of 128 admits 129 regions. It
  // also keeps `i <= num_rois_minus1` from holding forever at the largest 32-bit value.
  if (num_rois_minus1 > kMaxListCount) return false;
  for (uint32_t i = 0; i <= num_rois_minus1; ++i) {
    first_mb_in_roi = reader.ReadUE();
    roi_width_in_mbs_minus1 = reader.ReadUE();
    roi_height_in_mbs_minus1 = reader.ReadUE();
  }
  return true;
}

bool H264ScalableLayer::ReadDependencies(SPL::BitstreamReader& reader) {
  if (!layer_dependency_info_present_flag) {
    layer_dependency_info_src_layer_id_delta = reader.ReadUE();
  } else if (!ReadList(reader, num_directly_dependent_layers, 0, directly_dependent_layer_id_delta_minus1)) {
    return false;
  }
  if (!parameter_sets_info_present_flag) {
    parameter_sets_info_src_layer_id_delta = reader.ReadUE();
    return true;
  }
  // The three lists follow each other without gaps, so a failed one stops the chain. The extra 1
  // is there because each of these counts is coded as one less than the list length.
  return ReadList(reader, num_seq_parameter_sets, 1, seq_parameter_set_id_delta) &&
         ReadList(reader, num_subset_seq_parameter_sets, 1, subset_seq_parameter_set_id_delta) &&
         ReadList(reader, num_pic_parameter_sets_minus1, 1, pic_parameter_set_id_delta);
}

void H264ScalableLayer::ReadConversion(SPL::BitstreamReader& reader) {
  conversion_type_idc = reader.ReadUE();
  // Each round has its own flag and values and writes to the same fields, so the second round wins
  // where both carry values.
  for (int entropy_coder = 0; entropy_coder < 2; ++entropy_coder) {
    rewriting_info_flag = reader.ReadBit();
    if (!rewriting_info_flag) continue;
    rewriting_profile_level_idc = reader.ReadBits(24);
    rewriting_avg_bitrate = reader.ReadBits(16);
    rewriting_max_bitrate = reader.ReadBits(16);
  }
}

void H264ScalabilityInfo::Read(SPL::BitstreamReader& reader) {
  temporal_id_nesting_flag = reader.ReadBit();
  priority_layer_info_present_flag = reader.ReadBit();
  priority_id_setting_flag = reader.ReadBit();
  num_layers_minus1 = reader.ReadUE();
  // The second condition bounds the array: a coded 40 announces 41 layers, of which 32 are read.
  for (uint32_t i = 0; i <= num_layers_minus1 && i < layers.size(); ++i) {
    if (!layers[i].Read(reader) || reader.HasError()) return;
  }
}

void H264LayerDependencyChange::Read(SPL::BitstreamReader& reader) {
  layer_id = reader.ReadUE();
  // The id is kept even when it is out of range: 2047 passes, 2048 does not.
  layer_id_in_range = layer_id < kLayerIdLimit;
}

void H264QualityLayerIntegrityCheck::Read(SPL::BitstreamReader& reader) {
  num_info_entries_minus1 = reader.ReadUE();
  // At most 7 is accepted, for 8 entries. With a larger value the count is stored but the arrays
  // are left as they were.
  if (num_info_entries_minus1 >= entry_dependency_id.size()) return;
  for (uint32_t i = 0; i <= num_info_entries_minus1; ++i) {
    entry_dependency_id[i] = reader.ReadBits(3);
    quality_layer_crc[i] = reader.ReadBits(16);
  }
}

}  // namespace SPL_H264
