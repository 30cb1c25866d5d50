// The picture header of H.263 (ITU-T H.263, 5.1), as far as it gives the size and the clock.
#pragma once

#include <cstdint>

#include "spl/frame/bit_reader.h"
#include "spl/frame/header.h"

namespace SPL_H263 {

enum class PictureType : uint32_t { kReserved, kI, kP, kImprovedPB, kB, kEI, kEP };

/// Tests the three bytes at `data` for the 22 bits 0000 0000 0000 0000 1000 00.
constexpr bool IsPictureStartCode(const uint8_t* data) { return data[0] == 0 && data[1] == 0 && data[2] >> 2 == 0x20; }

struct H263HdrPicture : SPL::BaseHeaderSimple {
  /// The most bytes that `Parse` reads.
  static constexpr uint32_t kMaxSize = 15;

  /// Fields that are not coded become 0.
  bool Parse(const uint8_t* data, uint32_t size);

  /// Luma samples; 0 when this header leaves the size to an earlier one.
  uint32_t GetWidth() const;
  uint32_t GetHeight() const;

  /// One period of the picture clock, in 100 ns.
  int64_t GetFrameDuration() const;

  uint8_t TR{};

  // PTYPE.
  uint8_t split_screen{};
  uint8_t document_camera{};
  uint8_t full_picture_freeze_release{};
  uint8_t source_format{};
  uint8_t picture_coding_type{};
  uint8_t unrestricted_motion_vector{};
  uint8_t syntax_based_arithmetic_coding{};
  uint8_t advanced_prediction{};
  uint8_t pb_frames{};

  // PLUSPTYPE.
  uint8_t UFEP{};
  uint8_t extended_source_format{};
  uint8_t custom_pcf{};
  uint8_t UMV{};
  uint8_t SAC{};
  uint8_t AP{};
  uint8_t AIC{};
  uint8_t DF{};
  uint8_t SS{};
  uint8_t RPS{};
  uint8_t ISD{};
  uint8_t AIV{};
  uint8_t MQ{};
  uint8_t picture_type_code{};
  uint8_t RPR{};
  uint8_t RRU{};
  uint8_t rounding_type{};

  // CPFMT, EPAR and CPCFC.
  uint8_t pixel_aspect_ratio_code{};
  uint16_t PWI{};
  uint16_t PHI{};
  uint8_t par_width{};
  uint8_t par_height{};
  uint8_t clock_conversion_code{};
  uint8_t clock_divisor{};

  PictureType picture_type{};

 private:
  void ReadBaselineType(SPL::BitstreamReader& bits);
  bool ReadPlusType(SPL::BitstreamReader& bits);
  bool ReadOptionalPlusType(SPL::BitstreamReader& bits);
  bool ReadCustomFormat(SPL::BitstreamReader& bits);
};

}  // namespace SPL_H263
