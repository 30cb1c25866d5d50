/*
 * Reads a video parameter set as far as its timing and turns the clock into a frame duration.
 * HEVCDescriptor::Detect also uses Parse as its test for a VPS and calls it on units of other
 * types, so a false result is ordinary there.
 */
#include "spl/hevc/vps.h"

#include "spl/frame/reference_time.h"
#include "spl/h264/picture_format.h"

namespace SPL_HEVC {
namespace {

constexpr uint32_t kMaxLayerSets = 1024;

}  // namespace

bool HEVCHdrVPS::Parse(const uint8_t* data, uint32_t size) {
  *this = {};
  std::optional<SPL::BitstreamReader> reader = OpenPayload(data, size, kNalVps);
  if (!reader) return false;

  vps_video_parameter_set_id = reader->ReadBits(4);
  const bool base_layer_internal_and_available = reader->ReadBits(2) == 3;
  const uint32_t max_layers_minus1 = reader->ReadBits(6);
  max_sub_layers = reader->ReadBits(3) + 1;
  vps_temporal_id_nesting_flag = reader->ReadBit();
  const uint32_t reserved_0xffff = reader->ReadBits(16);
  // Only a single-layer stream with its base layer present passes; the fixed 16 bits also weed out
  // damaged data.
  if (!base_layer_internal_and_available || max_layers_minus1 != 0 || reserved_0xffff != 0xFFFF) return false;

  profile_tier_level.Read(*reader, max_sub_layers);
  vps_sub_layer_ordering_info_present_flag = reader->ReadBit();
  // Without the flag one entry is coded, for the highest sub-layer: with 3 sub-layers only
  // ordering[2] is read.
  for (uint32_t i = vps_sub_layer_ordering_info_present_flag ? 0 : max_sub_layers - 1; i < max_sub_layers; ++i) {
    ordering[i] = HEVCSubLayerOrdering::Read(*reader);
  }

  vps_max_layer_id = reader->ReadBits(6);
  num_layer_sets = reader->ReadUE() + 1;
  if (num_layer_sets > kMaxLayerSets) return false;
  // Set 0 is not coded. The limit above keeps this to at most 1023 * 64 bits.
  reader->SkipBits((num_layer_sets - 1) * (vps_max_layer_id + 1U));  // layer_id_included_flag

  vps_timing_info_present_flag = reader->ReadBit();
  if (vps_timing_info_present_flag) {
    vps_num_units_in_tick = reader->ReadBits(32);
    vps_time_scale = reader->ReadBits(32);
    vps_poc_proportional_to_timing_flag = reader->ReadBit();
    if (vps_poc_proportional_to_timing_flag) vps_num_ticks_poc_diff_one_minus1 = reader->ReadUE();
    vps_num_hrd_parameters = reader->ReadUE();
  }
  return SetValid(!reader->HasError());
}

// Gives 0 rather than a default, unlike the SPS, so a caller can tell that there is no clock. The
// zero tests must precede the division.
uint32_t HEVCHdrVPS::GetFrameDuration() const {
  if (!IsValid() || !vps_timing_info_present_flag || vps_num_units_in_tick == 0 || vps_time_scale == 0 ||
      vps_num_units_in_tick / vps_time_scale >= SPL_H264::kImplausibleFrameSeconds) {
    return 0;
  }
  return static_cast<uint32_t>(SPL::kUnitsPerSecond * vps_num_units_in_tick / vps_time_scale);
}

}  // namespace SPL_HEVC
