/*
 * Decodes the video object layer header, which holds the picture size, clock and coding tools of
 * an MPEG-4 video stream. Parse checks the start code, clears the object and hands one bit reader
 * to ReadFineGranularity or ReadLayer, which call the smaller readers in stream order. These share
 * state through the members: the version, shape and object type read early decide which later
 * fields exist and how wide some of them are. One field too many or too few shifts all that
 * follow, so even values that are not kept must be read past.
 */
#include "spl/mpeg4/video_object_layer.h"

#include <algorithm>
#include <array>
#include <bit>

#include "spl/ves/start_code.h"

namespace SPL_MPEG4 {
namespace {

constexpr uint8_t kFineGranularityScalable = 0x12;
constexpr uint8_t kFgsLayer = 1;  // Bits of fgs_layer_type.
// Type 3 has both bits set and reads the fields of both.
constexpr uint8_t kFgstLayer = 2;
constexpr uint8_t kExtendedPar = 15;

// aux_comp_count by video_object_layer_shape_extension; the other values are reserved.
constexpr std::array kAuxiliaryComponents = {1, 1, 2, 2, 3, 1, 2, 1, 1, 2, 3, 2, 3};

// Reads a load flag and passes over the matrix that it announces: up to 64 values, ended early by a 0.
bool SkipOptionalMatrix(SPL::BitstreamReader& bits) {
  if (!bits.ReadBit()) return false;
  // The count is tested before the read, so 64 nonzero values are not followed by a 65th read. The
  // values 8, 17, 0 take 24 bits.
  for (int i = 0; i < 64 && bits.ReadBits(8) != 0;) ++i;
  return true;
}

void ReadFrequencyWeighting(SPL::BitstreamReader& bits, uint8_t& enable, uint8_t& load_matrix) {
  enable = bits.ReadBit();
  if (enable) load_matrix = bits.ReadBit();
  // Passes over three runs of 1 bits, each closed by a 0: 110, 0, 10 are six bits for runs of 2, 0
  // and 1.
  for (int runs = load_matrix ? 3 : 0; runs > 0;) {
    if (!bits.ReadBit()) --runs;
  }
}

ComplexityGroup ReadComplexityGroup(SPL::BitstreamReader& bits, int flag_count) {
  ComplexityGroup group;
  group.disable = bits.ReadBit();
  if (!group.disable) group.flags = bits.ReadBits(flag_count);
  return group;
}

}  // namespace

bool IsVidObjLayerStartCode(const uint8_t* data) {
  // The size is assumed here, so `data` must hold kStartCodeSize bytes; Parse tests that before it
  // calls.
  const int code = SPL_VES::StartCodeAt(data, SPL::kStartCodeSize);
  return code >= kFirstVideoObjectLayerStartCode && code <= kLastVideoObjectLayerStartCode;
}

bool MPEG4HdrVidObjLayer::Parse(const uint8_t* data, uint32_t size, const MPEG4HdrVisObjStart* visual_object) {
  Reset();
  if (size < SPL::kStartCodeSize || !IsVidObjLayerStartCode(data)) return false;
  *this = {};
  // A starting value, which ReadLayer replaces when the layer carries a version of its own.
  if (visual_object) video_object_layer_verid = visual_object->visual_object_verid;
  // The last byte of the start code holds the number: 0x25 gives layer 5.
  video_object_layer_id = data[3] - kFirstVideoObjectLayerStartCode;
  SPL::BitstreamReader bits = SPL_VES::BehindStartCode(data, size);
  random_accessible_vol = bits.ReadBit();
  video_object_type_indication = bits.ReadBits(8);
  const bool read =
      video_object_type_indication == kFineGranularityScalable ? ReadFineGranularity(bits) : ReadLayer(bits);
  return SetValid(read && !bits.HasError());
}

bool MPEG4HdrVidObjLayer::ReadFineGranularity(SPL::BitstreamReader& bits) {
  fgs_layer_type = bits.ReadBits(2);
  video_object_layer_priority = bits.ReadBits(3);
  ReadAspectAndControl(bits);
  // Unlike ReadLayer, this accepts a resolution of 0. ReadClock needs the object type, which Parse
  // has stored by now.
  if (!ReadClock(bits) || !ReadSize(bits)) return false;
  interlaced = bits.ReadBit();
  if (fgs_layer_type & kFgstLayer) fgs_ref_layer_id = bits.ReadBits(4);
  if (fgs_layer_type & kFgsLayer) {
    ReadFrequencyWeighting(bits, fgs_frequency_weighting_enable, load_fgs_frequency_weighting_matrix);
  }
  if (fgs_layer_type & kFgstLayer) {
    ReadFrequencyWeighting(bits, fgst_frequency_weighting_enable, load_fgst_frequency_weighting_matrix);
  }
  quarter_sample = bits.ReadBit();
  fgs_resync_marker_disable = bits.ReadBit();
  return true;
}

bool MPEG4HdrVidObjLayer::ReadLayer(SPL::BitstreamReader& bits) {
  is_object_layer_identifier = bits.ReadBit();
  if (is_object_layer_identifier) {
    video_object_layer_verid = bits.ReadBits(4);
    video_object_layer_priority = bits.ReadBits(3);
  }
  // Must come after the layer's own version, since that one decides which fields exist below.
  const bool version_1 = video_object_layer_verid == 1;
  ReadAspectAndControl(bits);
  // Kept out of ReadAspectAndControl because a fine granularity header has no VBV fields at this
  // point.
  if (vol_control_parameters) ReadVbv(bits);
  video_object_layer_shape = bits.ReadBits(2);
  if (video_object_layer_shape == kGrayscaleShape && !version_1) video_object_layer_shape_extension = bits.ReadBits(4);
  // The table has 13 entries, so 13 to 15 are refused here. ReadQuantisation relies on this and
  // indexes it unchecked.
  if (video_object_layer_shape_extension >= kAuxiliaryComponents.size()) return false;
  if (!ReadClock(bits) || vop_time_increment_resolution == 0) return false;

  // A layer that holds nothing but shape has no size, sprite or quantisation fields, so it ends
  // early.
  if (video_object_layer_shape == kBinaryOnlyShape) {
    if (!version_1) scalability = bits.ReadBit();
    if (scalability) {
      ref_layer_id = bits.ReadBits(4);
      ReadShapeSampling(bits);
    }
    resync_marker_disable = bits.ReadBit();
    return true;
  }

  // For the other shapes, width and height keep their defaults.
  if (video_object_layer_shape == kRectangularShape && !ReadSize(bits)) return false;
  interlaced = bits.ReadBit();
  obmc_disable = bits.ReadBit();
  ReadSprite(bits);
  if (!version_1 && video_object_layer_shape != kRectangularShape) sadct_disable = bits.ReadBit();
  ReadQuantisation(bits);
  if (!version_1) quarter_sample = bits.ReadBit();
  complexity_estimation_disable = bits.ReadBit();
  if (!complexity_estimation_disable) ReadComplexityEstimation(bits);
  ReadErrorResilience(bits);
  scalability = bits.ReadBit();
  if (scalability) ReadScalability(bits);
  return true;
}

void MPEG4HdrVidObjLayer::ReadAspectAndControl(SPL::BitstreamReader& bits) {
  aspect_ratio_info = bits.ReadBits(4);
  if (aspect_ratio_info == kExtendedPar) {
    par_width = bits.ReadBits(8);
    par_height = bits.ReadBits(8);
  }
  vol_control_parameters = bits.ReadBit();
  if (vol_control_parameters) {
    chroma_format = bits.ReadBits(2);
    low_delay = bits.ReadBit();
  }
}

void MPEG4HdrVidObjLayer::ReadVbv(SPL::BitstreamReader& bits) {
  vbv_parameters = bits.ReadBit();
  if (!vbv_parameters) return;
  first_half_bit_rate = ReadMarked(bits, 15);
  latter_half_bit_rate = ReadMarked(bits, 15);
  first_half_vbv_buffer_size = ReadMarked(bits, 15);
  // No marker bit follows this field in the stream, so it is read plainly, unlike its neighbours.
  latter_half_vbv_buffer_size = bits.ReadBits(3);
  first_half_vbv_occupancy = ReadMarked(bits, 11);
  latter_half_vbv_occupancy = ReadMarked(bits, 15);
}

bool MPEG4HdrVidObjLayer::ReadClock(SPL::BitstreamReader& bits) {
  if (!bits.ReadBit()) return false;
  vop_time_increment_resolution = bits.ReadBits(16);
  if (!bits.ReadBit()) return false;
  // The width must hold the largest increment. Normally that is resolution - 1: 30000 gives
  // bit_width(29999), 15 bits, and the max keeps a resolution of 1 at one bit. Fine granularity
  // uses the resolution itself, so 32 takes 6 bits there and 5 otherwise.
  const uint32_t resolution = vop_time_increment_resolution;
  if (resolution == 0) {
    time_increment_bits = 10;
  } else if (video_object_type_indication == kFineGranularityScalable) {
    time_increment_bits = std::bit_width(resolution);
  } else {
    time_increment_bits = std::bit_width(std::max(resolution - 1, 1u));
  }
  fixed_vop_rate = bits.ReadBit();
  if (fixed_vop_rate) fixed_vop_time_increment = bits.ReadBits(time_increment_bits);
  return true;
}

bool MPEG4HdrVidObjLayer::ReadSize(SPL::BitstreamReader& bits) {
  if (!bits.ReadBit()) return false;
  video_object_layer_width = bits.ReadBits(13);
  if (!bits.ReadBit()) return false;
  video_object_layer_height = bits.ReadBits(13);
  // The size counts only when all three marker bits are 1. With 13 bits, a side is at most 8191.
  return bits.ReadBit();
}

void MPEG4HdrVidObjLayer::ReadSprite(SPL::BitstreamReader& bits) {
  // The single bit of version 1 can hold 0 or 1; two bits make room for further sprite kinds.
  sprite_enable = bits.ReadBits(video_object_layer_verid == 1 ? 1 : 2);
  if (sprite_enable != kStaticSprite && sprite_enable != kGmcSprite) return;
  if (sprite_enable == kStaticSprite) {
    sprite_width = ReadMarked(bits, 13);
    sprite_height = ReadMarked(bits, 13);
    sprite_left_coordinate = ReadMarked(bits, 13);
    sprite_top_coordinate = ReadMarked(bits, 13);
  }
  no_of_sprite_warping_points = bits.ReadBits(6);
  sprite_warping_accuracy = bits.ReadBits(2);
  sprite_brightness_change = bits.ReadBit();
  if (sprite_enable == kStaticSprite) low_latency_sprite_enable = bits.ReadBit();
}

void MPEG4HdrVidObjLayer::ReadQuantisation(SPL::BitstreamReader& bits) {
  const bool grayscale = video_object_layer_shape == kGrayscaleShape;
  not_8_bit = bits.ReadBit();
  if (not_8_bit) {
    quant_precision = bits.ReadBits(4);
    bits_per_pixel = bits.ReadBits(4);
  }
  if (grayscale) {
    no_gray_quant_update = bits.ReadBit();
    composition_method = bits.ReadBit();
    linear_composition = bits.ReadBit();
  }
  quant_type = bits.ReadBit();
  // Without quant_type no matrices follow, not even load flags.
  if (!quant_type) return;
  load_intra_quant_mat = SkipOptionalMatrix(bits);
  load_nonintra_quant_mat = SkipOptionalMatrix(bits);
  // Each auxiliary component has an intra and a nonintra matrix: extension 4 means 3 components,
  // so 6 matrices. Their load flags are not kept.
  const int grayscale_matrices = grayscale ? 2 * kAuxiliaryComponents[video_object_layer_shape_extension] : 0;
  for (int i = 0; i < grayscale_matrices; ++i) SkipOptionalMatrix(bits);
}

void MPEG4HdrVidObjLayer::ReadComplexityEstimation(SPL::BitstreamReader& bits) {
  estimation_method = bits.ReadBits(2);
  // Methods 2 and 3 stop here with no groups read. Method 0 with all four groups disabled takes 8
  // bits in all, markers included.
  if (estimation_method > 1) return;
  shape_complexity = ReadComplexityGroup(bits, 6);
  texture_complexity_set_1 = ReadComplexityGroup(bits, 4);
  bits.SkipBits(1);  // marker_bit
  texture_complexity_set_2 = ReadComplexityGroup(bits, 4);
  motion_compensation_complexity = ReadComplexityGroup(bits, 6);
  bits.SkipBits(1);  // marker_bit
  if (estimation_method == 1) version2_complexity = ReadComplexityGroup(bits, 2);
}

void MPEG4HdrVidObjLayer::ReadErrorResilience(SPL::BitstreamReader& bits) {
  resync_marker_disable = bits.ReadBit();
  data_partitioned = bits.ReadBit();
  if (data_partitioned) reversible_vlc = bits.ReadBit();
  // Version 1 has none of the tools below, so they keep their defaults.
  if (video_object_layer_verid == 1) return;
  newpred_enable = bits.ReadBit();
  if (newpred_enable) {
    requested_upstream_message_type = bits.ReadBits(2);
    newpred_segment_type = bits.ReadBit();
  }
  reduced_resolution_vop_enable = bits.ReadBit();
}

void MPEG4HdrVidObjLayer::ReadScalability(SPL::BitstreamReader& bits) {
  hierarchy_type = bits.ReadBit();
  ref_layer_id = bits.ReadBits(4);
  ref_layer_sampling_direc = bits.ReadBit();
  hor_sampling_factor_n = bits.ReadBits(5);
  hor_sampling_factor_m = bits.ReadBits(5);
  vert_sampling_factor_n = bits.ReadBits(5);
  vert_sampling_factor_m = bits.ReadBits(5);
  enhancement_type = bits.ReadBit();
  // These 22 bits come on top of the 27 above, and just for a binary shape with hierarchy type 0.
  if (video_object_layer_shape == kBinaryShape && hierarchy_type == 0) {
    use_ref_shape = bits.ReadBit();
    use_ref_texture = bits.ReadBit();
    ReadShapeSampling(bits);
  }
}

// Takes 20 bits. ReadLayer also calls this directly for a scalable binary-only layer, which never
// reaches ReadScalability.
void MPEG4HdrVidObjLayer::ReadShapeSampling(SPL::BitstreamReader& bits) {
  shape_hor_sampling_factor_n = bits.ReadBits(5);
  shape_hor_sampling_factor_m = bits.ReadBits(5);
  shape_vert_sampling_factor_n = bits.ReadBits(5);
  shape_vert_sampling_factor_m = bits.ReadBits(5);
}

}  // namespace SPL_MPEG4
