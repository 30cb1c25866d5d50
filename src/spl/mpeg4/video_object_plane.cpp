/*
 * Reads the start of a video object plane, with the layer header deciding which fields are present
 * and how wide they are. ParseWithVOL takes the coding type, the time and vop_coded, then leaves a
 * coded picture to ReadCoded, which calls ReadShape for layers that are not rectangular. The
 * helpers share one bit reader and must take the fields in stream order, since a field too many or
 * too few shifts what follows. ParseCodingType stops after the first field and so needs no layer.
 */
#include "spl/mpeg4/video_object_plane.h"

#include <algorithm>
#include <array>

#include "logging/parser_log.h"
#include "spl/ves/start_code.h"

namespace SPL_MPEG4 {
namespace {

using SPL_VES::BehindStartCode;
using SPL_VES::StartCodeAt;

// A time base that runs this close to the end of the data cannot be followed by the rest of the header.
constexpr int kMinBytesBehindTimeBase = 4;

}  // namespace

// False covers damaged data, data that ends early and a picture that is not coded. After the last
// of these IsValid() still holds, which tells it from the others.
bool MPEG4HdrVidObjPlane::Parse(const uint8_t* data, uint32_t size, const MPEG4HdrVidObjLayer& layer) {
  return ParseWithVOL(data, size, layer) == kVopCoded;
}

VopResult MPEG4HdrVidObjPlane::ParseWithVOL(const uint8_t* data, uint32_t size, const MPEG4HdrVidObjLayer& layer) {
  Reset();
  if (StartCodeAt(data, size) != kVopStartCode || !layer.IsValid()) return kVopRefused;
  SPL::BitstreamReader bits = BehindStartCode(data, size);
  ReadCodingType(bits);
  // Each one-bit adds a second and a zero ends the run, so 110 gives 2. The room check comes only
  // after a one-bit; it also ends a long run of ones in damaged data.
  for (modulo_time_base = 0; bits.ReadBit(); ++modulo_time_base) {
    if (bits.GetBytesLeft() < kMinBytesBehindTimeBase) return kVopOutOfData;
  }
  // A zero read beyond the end is told from a real zero, so that a caller can see whether more
  // bytes might help.
  if (!bits.ReadBit()) return bits.HasError() ? kVopOutOfData : kVopRefused;  // marker_bit
  // With 5 time bits, six are read: 110011 is 51, and dropping the marker leaves 25. The marker's
  // value is not checked.
  vop_time_increment = ReadMarked(bits, layer.time_increment_bits);
  vop_coded = bits.ReadBit();
  if (vop_coded) ReadCoded(bits, layer);
  // The reads since the first marker bit are not checked singly; this one test covers them.
  if (!SetValid(!bits.HasError())) return kVopOutOfData;
  return vop_coded ? kVopCoded : kVopRefused;
}

bool MPEG4HdrVidObjPlane::ParseCodingType(const uint8_t* data, uint32_t size) {
  Reset();
  if (StartCodeAt(data, size) != kVopStartCode) return false;
  SPL::BitstreamReader bits = BehindStartCode(data, size);
  ReadCodingType(bits);
  return SetValid(!bits.HasError());
}

void MPEG4HdrVidObjPlane::Dump() const {
  // In the order of VopType, whose value is the index.
  static constexpr std::array kNames = {"E_INTRA", "E_PREDICTION", "E_BACKWARD", "E_SPRITE", "E_NOT_CODED"};
  if (vop_type >= kNames.size()) return;
  PARSER_TRACE(L"%s (%d), vop_time_increment %d", kNames[vop_type], vop_type, vop_time_increment);
}

void MPEG4HdrVidObjPlane::ReadCodingType(SPL::BitstreamReader& bits) {
  // Two bits reach only 0 to 3, so parsing never yields E_NOT_CODED; vop_coded carries that news.
  vop_coding_type = bits.ReadBits(2);
  vop_type = static_cast<VopType>(vop_coding_type);
}

void MPEG4HdrVidObjPlane::ReadCoded(SPL::BitstreamReader& bits, const MPEG4HdrVidObjLayer& layer) {
  if (layer.newpred_enable) {
    // Three bits wider than the time increment, up to 15: 5 gives 8, and 14 gives 15 instead of
    // 17.
    const int width = std::min(layer.time_increment_bits + 3, 15u);
    vop_id = bits.ReadBits(width);
    vop_id_for_prediction_indication = bits.ReadBit();
    if (vop_id_for_prediction_indication) vop_id_for_prediction = ReadMarked(bits, width);
  }
  const bool textured = layer.video_object_layer_shape != kBinaryOnlyShape;
  const bool predicted = vop_type == E_PREDICTION || (vop_type == E_SPRITE && layer.sprite_enable == kGmcSprite);
  // kAbsent is -1, so a field that is not in the stream stays distinct from a coded 0.
  vop_rounding_type = textured && predicted ? static_cast<int8_t>(bits.ReadBit()) : kAbsent;
  if (layer.video_object_layer_shape != kRectangularShape) {
    ReadShape(bits, layer);
  } else if (layer.reduced_resolution_vop_enable && (vop_type == E_INTRA || vop_type == E_PREDICTION)) {
    vop_reduced_resolution = bits.ReadBit();
  }
  intra_dc_vlc_thr = textured ? static_cast<int8_t>(bits.ReadBits(3)) : kAbsent;
}

void MPEG4HdrVidObjPlane::ReadShape(SPL::BitstreamReader& bits, const MPEG4HdrVidObjLayer& layer) {
  // An I-VOP of a static sprite layer carries no size or position here, and the four fields stay
  // 0.
  if (layer.sprite_enable != kStaticSprite || vop_type != E_INTRA) {
    vop_width = ReadMarked(bits, 13);
    vop_height = ReadMarked(bits, 13);
    vop_horizontal_mc_spatial_ref = ReadMarked(bits, 13);
    vop_vertical_mc_spatial_ref = ReadMarked(bits, 13);
  }
  if (layer.video_object_layer_shape != kBinaryOnlyShape && layer.scalability && layer.enhancement_type) {
    background_composition = bits.ReadBit();
  }
  change_conv_ratio_disable = bits.ReadBit();
  vop_constant_alpha = bits.ReadBit();
  if (vop_constant_alpha) vop_constant_alpha_value = bits.ReadBits(8);
}

}  // namespace SPL_MPEG4
