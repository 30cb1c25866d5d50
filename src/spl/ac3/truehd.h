// The major sync of a Dolby TrueHD stream: where its access units can be decoded from, and its format.
#pragma once

#include <cstdint>

namespace SPL_AC3 {

/// The access unit header and major sync info of Dolby TrueHD (Meridian Lossless Packing with the TrueHD format
/// sync). A unit is a multiple of 16-bit words; one in a few carries the major sync, which alone tells the format.
struct TrueHdMajorSync {
  /// The check nibble and access_unit_length word, and the input timing word.
  static constexpr uint32_t kUnitHeaderSize = 4;
  /// Up to the format_info of the major sync info.
  static constexpr uint32_t kSize = kUnitHeaderSize + 8;

  /// The access unit's length in bytes, from its first two bytes.
  static uint32_t UnitLength(const uint8_t* unit) { return 2u * ((unit[0] & 0x0Fu) << 8 | unit[1]); }

  /// Reads the major sync of the access unit at `unit`; false if the unit has none.
  bool Parse(const uint8_t* unit, uint32_t size);

  uint32_t sample_rate = 0;   ///< Hz.
  uint8_t channel_count = 0;  ///< Of the 8-channel presentation, with the LFE channels.
};

}  // namespace SPL_AC3
