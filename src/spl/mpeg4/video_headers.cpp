/*
 * Parses the small MPEG-4 video headers that stand around the layers and VOPs. Each Parse checks
 * the start code first; those with fields behind it read them in stream order and test the reader
 * for an error once at the end. Fields may therefore be filled in although the result is false, so
 * go by the return value.
 */
#include "spl/mpeg4/video_headers.h"

#include "spl/frame/bit_reader.h"
#include "spl/ves/start_code.h"

namespace SPL_MPEG4 {
namespace {

using SPL_VES::BehindStartCode;
using SPL_VES::StartCodeAt;

constexpr uint8_t kVideoObjectType = 1;
constexpr uint8_t kStillTextureObjectType = 2;

}  // namespace

bool MPEG4HdrVisObjSeqStart::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (StartCodeAt(data, size) != kVisualObjectSequenceStartCode) return false;
  SPL::BitstreamReader bits = BehindStartCode(data, size);
  profile_and_level_indication = bits.ReadBits(8);
  return SetValid(!bits.HasError());
}

bool MPEG4HdrVisObjStart::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  // Past this check all fields return to their defaults, and the conditions below rely on it: a
  // colour_description left from an earlier header would cause 24 bits to be read that are not
  // there.
  if (StartCodeAt(data, size) != kVisualObjectStartCode) return false;
  *this = {};
  SPL::BitstreamReader bits = BehindStartCode(data, size);
  is_visual_object_identifier = bits.ReadBit();
  if (is_visual_object_identifier) {
    visual_object_verid = bits.ReadBits(4);
    visual_object_priority = bits.ReadBits(3);
  }
  visual_object_type = bits.ReadBits(4);
  // For other object types video_signal_type stays 0, which also rules out the format and colour
  // fields.
  if (visual_object_type == kVideoObjectType || visual_object_type == kStillTextureObjectType) {
    video_signal_type = bits.ReadBit();
  }
  if (video_signal_type) {
    video_format = bits.ReadBits(3);
    video_range = bits.ReadBit();
    colour_description = bits.ReadBit();
  }
  if (colour_description) {
    colour_primaries = bits.ReadBits(8);
    transfer_characteristics = bits.ReadBits(8);
    matrix_coefficients = bits.ReadBits(8);
  }
  return SetValid(!bits.HasError());
}

bool MPEG4HdrVidObj::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  const int code = StartCodeAt(data, size);
  if (code < kFirstVideoObjectStartCode || code > kLastVideoObjectStartCode) return false;
  // The range starts at 0x00, so the code is the number itself: 0x05 gives object 5.
  video_object_id = code;
  return SetValid();
}

bool MPEG4HdrGOV::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (StartCodeAt(data, size) != kGroupOfVopStartCode) return false;
  SPL::BitstreamReader bits = BehindStartCode(data, size);
  time_code_hours = bits.ReadBits(5);
  time_code_minutes = bits.ReadBits(6);
  // A 0 here fails with hours and minutes already stored.
  if (!bits.ReadBit()) return false;  // marker_bit
  time_code_seconds = bits.ReadBits(6);
  closed_gov = bits.ReadBit();
  broken_link = bits.ReadBit();
  return SetValid(!bits.HasError());
}

bool MPEG4HdrUD::Parse(const uint8_t* data, uint32_t size) {
  return SetValid(StartCodeAt(data, size) == kUserDataStartCode);
}

}  // namespace SPL_MPEG4
