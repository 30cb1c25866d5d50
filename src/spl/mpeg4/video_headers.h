// The start codes and the small headers of MPEG-4 video (ISO/IEC 14496-2, 6.2).
//
// Every Parse takes the bytes from the start code on, and fails when they end before the last field kept.
#pragma once

#include <cstdint>

#include "spl/frame/header.h"

namespace SPL_MPEG4 {

enum VideoStartCode {
  kFirstVideoObjectStartCode = 0x00,
  kLastVideoObjectStartCode = 0x1F,
  kFirstVideoObjectLayerStartCode = 0x20,
  kLastVideoObjectLayerStartCode = 0x2F,
  kVisualObjectSequenceStartCode = 0xB0,
  kUserDataStartCode = 0xB2,
  kGroupOfVopStartCode = 0xB3,
  kVisualObjectStartCode = 0xB5,
  kVopStartCode = 0xB6,
};

struct MPEG4HdrVisObjSeqStart : SPL::BaseHeaderSimple {
  bool Parse(const uint8_t* data, uint32_t size);

  uint8_t profile_and_level_indication{};
};

struct MPEG4HdrVisObjStart : SPL::BaseHeaderSimple {
  bool Parse(const uint8_t* data, uint32_t size);

  uint8_t is_visual_object_identifier{};
  uint8_t visual_object_verid = 1;
  uint8_t visual_object_priority{};
  uint8_t visual_object_type{};
  uint8_t video_signal_type{};
  uint8_t video_format{};
  uint8_t video_range{};
  uint8_t colour_description{};
  uint8_t colour_primaries{};
  uint8_t transfer_characteristics{};
  uint8_t matrix_coefficients{};
};

struct MPEG4HdrVidObj : SPL::BaseHeaderSimple {
  bool Parse(const uint8_t* data, uint32_t size);

  uint8_t video_object_id{};
};

struct MPEG4HdrGOV : SPL::BaseHeaderSimple {
  bool Parse(const uint8_t* data, uint32_t size);

  uint8_t time_code_hours{};
  uint8_t time_code_minutes{};
  uint8_t time_code_seconds{};
  uint8_t closed_gov{};
  uint8_t broken_link{};
};

struct MPEG4HdrUD : SPL::BaseHeaderSimple {
  bool Parse(const uint8_t* data, uint32_t size);
};

}  // namespace SPL_MPEG4
