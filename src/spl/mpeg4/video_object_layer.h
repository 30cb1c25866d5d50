// The video object layer of MPEG-4 video (ISO/IEC 14496-2, 6.2.3): picture size, clock and coding tools.
#pragma once

#include <cstdint>

#include "spl/frame/bit_reader.h"
#include "spl/frame/header.h"
#include "spl/mpeg4/video_headers.h"

namespace SPL_MPEG4 {

// The values are compared with the number in video_object_layer_shape, so the order must stay:
// kBinaryOnlyShape has to be 2.
enum LayerShape : uint8_t { kRectangularShape, kBinaryShape, kBinaryOnlyShape, kGrayscaleShape };

// Compared in the same way with sprite_enable, where kGmcSprite is 2.
enum SpriteCoding : uint8_t { kNoSprite, kStaticSprite, kGmcSprite };

/// `data` holds at least four bytes.
bool IsVidObjLayerStartCode(const uint8_t* data);

/// Reads a field and passes over the marker bit behind it.
inline uint32_t ReadMarked(SPL::BitstreamReader& bits, int width) { return bits.ReadBits(width + 1) >> 1; }

/// One group of define_vop_complexity_estimation_header().
struct ComplexityGroup {
  // When this is 1 the stream holds no flags for the group.
  uint8_t disable{};
  uint8_t flags{};  ///< In stream order, the last in bit 0.
};

// The VOP parser takes this header as the key to its own syntax: shape, sprite, clock, newpred and
// scalability fields decide which bits a picture holds. It refuses a layer that is not valid, so
// Parse must have succeeded first.
struct MPEG4HdrVidObjLayer : SPL::BaseHeaderSimple {
  /// `visual_object` gives the version to a layer that names none. Fields that are not coded become 0.
  bool Parse(const uint8_t* data, uint32_t size, const MPEG4HdrVisObjStart* visual_object = nullptr);

  uint8_t video_object_layer_id{};
  uint8_t random_accessible_vol{};
  uint8_t video_object_type_indication{};
  uint8_t is_object_layer_identifier{};
  // Starts at 1 where its neighbours start at 0, because MPEG-4 counts versions from 1.
  uint8_t video_object_layer_verid = 1;
  uint8_t video_object_layer_priority{};
  // The standard codes par_width and par_height only for the value 15, the extended ratio.
  uint8_t aspect_ratio_info{};
  uint8_t par_width{};
  uint8_t par_height{};
  uint8_t vol_control_parameters{};
  uint8_t chroma_format{};
  uint8_t low_delay{};
  uint8_t vbv_parameters{};
  // The upper 15 bits of a 30-bit rate in units of 400 bit/s. Halves of 1 and 0 make 32768 units,
  // or 13107200 bit/s.
  uint16_t first_half_bit_rate{};
  uint16_t latter_half_bit_rate{};
  // Here the split is uneven: 15 bits, then 3 in the latter half, so the whole is first << 3 |
  // latter.
  uint16_t first_half_vbv_buffer_size{};
  uint16_t latter_half_vbv_buffer_size{};
  // 11 bits, with 15 more in the latter half.
  uint16_t first_half_vbv_occupancy{};
  uint16_t latter_half_vbv_occupancy{};
  uint8_t video_object_layer_shape{};
  uint8_t video_object_layer_shape_extension{};
  // Ticks per second of the picture clock.
  uint16_t vop_time_increment_resolution{};
  uint8_t fixed_vop_rate{};
  // Not a coded field but derived from the resolution: the fewest bits that hold 0 to resolution -
  // 1, and at least 1. A resolution of 25 needs 5 bits, 30000 needs 15. A wrong width shifts each
  // VOP field behind the time increment.
  uint32_t time_increment_bits{};  ///< The width of vop_time_increment.
  uint32_t fixed_vop_time_increment{};
  uint32_t video_object_layer_width{};
  uint32_t video_object_layer_height{};
  uint8_t interlaced{};
  uint8_t obmc_disable{};

  // Besides the sprite fields below, this steers the VOP header: a static sprite removes the size
  // from shaped I-VOPs, and GMC gives sprite VOPs a rounding type.
  uint8_t sprite_enable{};
  uint16_t sprite_width{};
  uint16_t sprite_height{};
  uint16_t sprite_left_coordinate{};
  uint16_t sprite_top_coordinate{};
  uint8_t no_of_sprite_warping_points{};
  uint8_t sprite_warping_accuracy{};
  uint8_t sprite_brightness_change{};
  uint8_t low_latency_sprite_enable{};

  uint8_t sadct_disable{};
  // The standard codes quant_precision and bits_per_pixel only when this is 1; otherwise 5 and 8
  // apply.
  uint8_t not_8_bit{};
  uint8_t quant_precision{};
  uint8_t bits_per_pixel{};
  uint8_t no_gray_quant_update{};
  uint8_t composition_method{};
  uint8_t linear_composition{};
  uint8_t quant_type{};
  uint8_t load_intra_quant_mat{};
  uint8_t load_nonintra_quant_mat{};
  uint8_t quarter_sample{};

  uint8_t complexity_estimation_disable{};
  uint8_t estimation_method{};
  ComplexityGroup shape_complexity;
  ComplexityGroup texture_complexity_set_1;
  ComplexityGroup texture_complexity_set_2;
  ComplexityGroup motion_compensation_complexity;
  ComplexityGroup version2_complexity;

  uint8_t resync_marker_disable{};
  uint8_t data_partitioned{};
  uint8_t reversible_vlc{};
  // When set, each coded VOP carries a vop_id and perhaps the id of the picture it predicts from.
  uint8_t newpred_enable{};
  uint8_t requested_upstream_message_type{};
  uint8_t newpred_segment_type{};
  uint8_t reduced_resolution_vop_enable{};

  uint8_t scalability{};
  uint8_t hierarchy_type{};
  uint8_t ref_layer_id{};
  uint8_t ref_layer_sampling_direc{};
  uint8_t hor_sampling_factor_n{};
  uint8_t hor_sampling_factor_m{};
  uint8_t vert_sampling_factor_n{};
  uint8_t vert_sampling_factor_m{};
  // A shaped VOP has background_composition only if both this and scalability are set, and the
  // shape is not binary only.
  uint8_t enhancement_type{};
  uint8_t use_ref_shape{};
  uint8_t use_ref_texture{};
  uint8_t shape_hor_sampling_factor_n{};
  uint8_t shape_hor_sampling_factor_m{};
  uint8_t shape_vert_sampling_factor_n{};
  uint8_t shape_vert_sampling_factor_m{};

  // Fine Granularity Scalable layers.
  uint8_t fgs_layer_type{};
  uint8_t fgs_ref_layer_id{};
  uint8_t fgs_frequency_weighting_enable{};
  uint8_t load_fgs_frequency_weighting_matrix{};
  uint8_t fgst_frequency_weighting_enable{};
  uint8_t load_fgst_frequency_weighting_matrix{};
  uint8_t fgs_resync_marker_disable{};

 private:
  bool ReadFineGranularity(SPL::BitstreamReader& bits);
  bool ReadLayer(SPL::BitstreamReader& bits);
  void ReadAspectAndControl(SPL::BitstreamReader& bits);
  void ReadVbv(SPL::BitstreamReader& bits);
  bool ReadClock(SPL::BitstreamReader& bits);
  bool ReadSize(SPL::BitstreamReader& bits);
  void ReadSprite(SPL::BitstreamReader& bits);
  void ReadQuantisation(SPL::BitstreamReader& bits);
  void ReadComplexityEstimation(SPL::BitstreamReader& bits);
  void ReadErrorResilience(SPL::BitstreamReader& bits);
  void ReadScalability(SPL::BitstreamReader& bits);
  void ReadShapeSampling(SPL::BitstreamReader& bits);
};

}  // namespace SPL_MPEG4
