// The start of a video object plane, the picture of MPEG-4 video (ISO/IEC 14496-2, 6.2.5).
#pragma once

#include <cstdint>

#include "spl/frame/bit_reader.h"
#include "spl/frame/header.h"
#include "spl/mpeg4/video_object_layer.h"

namespace SPL_MPEG4 {

enum VopType : uint32_t { E_INTRA, E_PREDICTION, E_BACKWARD, E_SPRITE, E_NOT_CODED };

enum VopResult { kVopCoded = 0, kVopRefused = -1, kVopOutOfData = -2 };

struct MPEG4HdrVidObjPlane : SPL::BaseHeaderSimple {
  static constexpr int8_t kAbsent = -1;

  /// True for a coded VOP.
  bool Parse(const uint8_t* data, uint32_t size, const MPEG4HdrVidObjLayer& layer);

  /// A VOP with vop_coded 0 becomes valid, but gives kVopRefused.
  VopResult ParseWithVOL(const uint8_t* data, uint32_t size, const MPEG4HdrVidObjLayer& layer);

  /// Reads the one field that needs no layer.
  bool ParseCodingType(const uint8_t* data, uint32_t size);

  /// Writes one line to the parser log.
  void Dump() const;

  uint16_t vop_coding_type{};
  VopType vop_type{};
  uint32_t modulo_time_base{};  ///< The count of its one-bits: whole seconds.
  uint32_t vop_time_increment{};
  uint8_t vop_coded{};
  int8_t vop_rounding_type = kAbsent;
  int8_t intra_dc_vlc_thr = kAbsent;
  uint16_t vop_id{};
  uint16_t vop_id_for_prediction{};
  uint8_t vop_id_for_prediction_indication{};
  uint8_t vop_reduced_resolution{};
  uint16_t vop_width{};
  uint16_t vop_height{};
  uint16_t vop_horizontal_mc_spatial_ref{};
  uint16_t vop_vertical_mc_spatial_ref{};
  uint8_t background_composition{};
  uint8_t change_conv_ratio_disable{};
  uint8_t vop_constant_alpha{};
  uint8_t vop_constant_alpha_value{};

 private:
  void ReadCodingType(SPL::BitstreamReader& bits);
  void ReadCoded(SPL::BitstreamReader& bits, const MPEG4HdrVidObjLayer& layer);
  void ReadShape(SPL::BitstreamReader& bits, const MPEG4HdrVidObjLayer& layer);
};

}  // namespace SPL_MPEG4
