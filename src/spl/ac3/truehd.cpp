#include "spl/ac3/truehd.h"

#include <array>

namespace SPL_AC3 {
namespace {

constexpr uint32_t kFormatSync = 0xF8726FBA;

/// By audio_sampling_frequency; 0 where it is reserved.
constexpr std::array<uint32_t, 16> kSampleRates = {48000, 96000, 192000, 0, 0, 0, 0, 0,
                                                   44100, 88200, 176400, 0, 0, 0, 0, 0};

/// Loudspeakers by bit of the 8-channel presentation's channel assignment, from its least significant bit: L/R, C,
/// LFE, Ls/Rs, Tfl/Tfr, Lsc/Rsc, Lb/Rb, Cb, Tc, Lsd/Rsd, Lw/Rw, Tfc, LFE2.
constexpr std::array<uint8_t, 13> kChannelsOfAssignmentBit = {2, 1, 1, 2, 2, 2, 2, 1, 1, 2, 2, 1, 1};

uint32_t ReadBig32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

}  // namespace

bool TrueHdMajorSync::Parse(const uint8_t* unit, uint32_t size) {
  if (size < kSize || ReadBig32(unit + kUnitHeaderSize) != kFormatSync) return false;
  if (UnitLength(unit) < kSize) return false;
  const uint32_t format_info = ReadBig32(unit + kUnitHeaderSize + 4);
  sample_rate = kSampleRates[format_info >> 28];
  const uint32_t assignment = format_info & 0x1FFF;
  channel_count = 0;
  for (uint32_t bit = 0; bit < kChannelsOfAssignmentBit.size(); ++bit) {
    if (assignment >> bit & 1) channel_count = static_cast<uint8_t>(channel_count + kChannelsOfAssignmentBit[bit]);
  }
  return sample_rate != 0 && channel_count != 0;
}

}  // namespace SPL_AC3
