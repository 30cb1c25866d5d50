// The header before each frame of a JPEG XS video elementary stream (ISO/IEC 13818-1, Annex W).
#pragma once

#include <cstddef>
#include <cstdint>

#include "bitstream/common/stream.h"

namespace bitstream {

inline constexpr uint32_t JXES_BOX_CODE = 0x6A786573;  // "jxes"

struct JxesHeader : SyntaxObject {
  static constexpr size_t kSize = 30;
  static constexpr uint8_t kUnspecifiedColour = 2;
  static constexpr uint8_t kMaxSamplingCode = 6;

  uint32_t jxes_length{};
  uint32_t jxes_box_code = JXES_BOX_CODE;
  uint32_t brat{};  ///< In Mbit/s.
  uint32_t frat{};
  uint16_t schar{};
  uint16_t Ppih{};
  uint16_t Plev{};
  uint8_t color_primaries = kUnspecifiedColour;
  uint8_t transfer_characteristics = kUnspecifiedColour;
  uint8_t matrix_coefficients = kUnspecifiedColour;
  uint8_t video_full_range_flag{};
  uint32_t tcod{};

  // The parts of `frat` and `schar`, which only Read unpacks.
  uint8_t interlace_mode{};   ///< 0 progressive, 1 top and 2 bottom field first.
  uint8_t frame_rate_code{};  ///< 2 divides the numerator by 1.001.
  uint16_t frame_rate_numerator{};
  uint8_t schar_valid{};
  uint8_t schar_upper{};
  uint8_t sampling_code{};

  bool parsed{};  ///< Set by a successful Read, and cleared only by the owner.

  void Syntax(Pass& s) override;
  bool operator==(const JxesHeader&) const = default;

 private:
  /// Whether the two words are valid.
  bool Unpack();
};

}  // namespace bitstream
