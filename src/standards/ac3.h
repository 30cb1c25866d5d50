// The AC-3 syncframe's codes (ATSC A/52): sampling rate, bit rate and frame size, and the channels of each acmod.
#pragma once

#include <array>
#include <cstdint>

namespace standards::ac3 {

/// Hz by fscod (5.4.1.3); 3 is reserved.
inline constexpr std::array<uint32_t, 3> kSamplingRates = {48000, 44100, 32000};

/// Nominal kbit/s by frmsizecod / 2 (Table 5.18); frmsizecod above 37 is reserved.
inline constexpr std::array<uint16_t, 19> kBitRates = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                                       192, 224, 256, 320, 384, 448, 512, 576, 640};

/// The full-bandwidth channels of each acmod (Table 5.8); the LFE comes on top.
inline constexpr std::array<uint8_t, 8> kFullBandwidthChannels = {2, 1, 2, 3, 3, 4, 4, 5};

inline constexpr uint32_t kSamplesPerFrame = 1536;

/// The 16-bit words of a syncframe (Table 5.18), for a frmsizecod and sampling rate in the tables. At 44.1 kHz 1536
/// samples are no whole number of words, and the odd code of each pair stands for the longer frame.
constexpr uint32_t FrameWords(uint32_t frmsizecod, uint32_t sampling_rate) {
  const uint32_t bits = kBitRates[frmsizecod / 2] * 1000 * (kSamplesPerFrame / 16);
  const bool padded = frmsizecod % 2 != 0 && bits % sampling_rate != 0;
  return bits / sampling_rate + padded;
}

}  // namespace standards::ac3
