/*
 * Walks the side information of a Layer II frame to find how many bits its scale factors and
 * samples take, without decoding them. The header selects an allocation table, each allocation
 * gives a sample size, and each scfsi gives a number of scale factors. Reading skips the sum if it
 * fits. The other modes code zero allocations, so nothing follows those.
 */
#include "bitstream/mpeg1a/audio_data.h"

#include <bit>

namespace bitstream {
namespace {

using Mode = CodecPass::Mode;

constexpr unsigned kChannels = 2;
constexpr unsigned kGranules = 12;
constexpr unsigned kScaleFactorBits = 6;
// How many scale factors are sent for each scfsi value.
constexpr uint8_t kScaleFactorsByScfsi[] = {3, 2, 1, 2};

/// The subbands below `end` that no earlier row covers.
struct Subbands {
  uint8_t end;
  // The width of the allocation code, which can reach only the first 2^nbal entries of `steps`.
  uint8_t nbal;
  uint16_t steps[16];  ///< By allocation.
};

/// Table 3-B.2b; 3-B.2a is its first 27 subbands.
constexpr Subbands kHighRates[] = {
    {3, 4, {0, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767, 65535}},
    {11, 4, {0, 3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 65535}},
    {23, 3, {0, 3, 5, 7, 9, 15, 31, 65535}},
    {30, 2, {0, 3, 5, 65535}},
};

/// Table 3-B.2d; 3-B.2c is its first 8 subbands.
constexpr Subbands kLowRates[] = {
    {2, 4, {0, 3, 5, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767}},
    {12, 3, {0, 3, 5, 9, 15, 31, 63, 127}},
};

struct AllocationTable {
  const Subbands* rows;
  unsigned sblimit;
};

// The choice goes by the rate of one channel. At 44100 Hz, 192000 bit/s is 96000 for each channel
// and gives 30 subbands, but 128000 bit/s gives 27. 96000 bit/s falls to the low table, with 8. A
// free format has rate 0 and must be kept out of the low-rate test.
AllocationTable TableFor(const mpeg1a_header& h) {
  const bool free_format = h.bit_rate == 0;
  const uint32_t per_channel = h.bit_rate / kChannels;
  if (!free_format && per_channel < 56000) return {kLowRates, h.sampling_rate == 32000 ? 12U : 8U};
  const bool wide = h.sampling_rate != 48000 && (free_format || per_channel >= 96000);
  return {kHighRates, wide ? 30U : 27U};
}

/// The bits of three samples, which share one code where they have 3, 5 or 9 steps (Table 3-B.4).
unsigned GranuleBits(unsigned steps) {
  const bool grouped = steps == 3 || steps == 5 || steps == 9;
  // Three steps make 27 combinations, which need 5 bits; 5 steps need 7 and 9 steps need 10. Seven
  // steps are not grouped and take 3 * 3 = 9. Zero steps take no bits.
  return static_cast<unsigned>(grouped ? std::bit_width(steps * steps * steps) : 3 * std::bit_width(steps));
}

Result Layer2Data(BitstreamContext& context, Mode mode, const mpeg1a_header& h) {
  if (h.mode != kMpeg1aStereo && h.mode != kMpeg1aDualChannel) return kOk;
  CodecPass s(context, mode, kMpeg1aSyntax);
  auto [row, sblimit] = TableFor(h);
  unsigned allocated = 0;
  uint64_t skipped_bits = 0;
  for (unsigned sb = 0; sb < sblimit; ++sb) {
    // Subbands rise by one, so a single step is enough, and the last row's `end` is the largest
    // `sblimit` of its table.
    if (sb == row->end) ++row;
    for (unsigned ch = 0; ch < kChannels; ++ch) {
      uint8_t allocation = 0;
      s.Bits(row->nbal, FIELD(allocation));
      allocated += allocation != 0;
      // Twelve granules of three samples make 36 samples for each subband and channel.
      skipped_bits += kGranules * GranuleBits(row->steps[allocation]);
    }
  }
  // Only subbands with a nonzero allocation have an scfsi. Their count is enough, since the scale
  // factors are summed and not assigned.
  for (; allocated > 0; --allocated) {
    uint8_t scfsi = 0;
    s.Bits(2, FIELD(scfsi));
    skipped_bits += kScaleFactorBits * kScaleFactorsByScfsi[scfsi];
  }
  if (s.result() != kOk || skipped_bits > BitsLeft(context)) return kBadData;
  if (s.reading()) SkipBits(context, skipped_bits);
  return kOk;
}

Result AudioData(BitstreamContext& context, Mode mode, const mpeg1a_header& h) {
  CodecPass s(context, mode, kMpeg1aSyntax);
  // A cleared `protection_bit` means that the CRC word is there.
  if (!h.protection_bit) s.Reserved(16, 0);
  if (s.Ensure(h.layer <= kMpeg1aLayer3) && h.layer == kMpeg1aLayer2) s.Fail(Layer2Data(context, mode, h));
  return s.result();
}

}  // namespace

Result mpeg1a_audio_data_read(BitstreamContext& context, const mpeg1a_header* header) {
  return AudioData(context, Mode::kRead, *header);
}

Result mpeg1a_audio_data_write(BitstreamContext& context, const mpeg1a_header* header) {
  return AudioData(context, Mode::kWrite, *header);
}

Result mpeg1a_layer2_data_read(BitstreamContext& context, const mpeg1a_header* header) {
  return Layer2Data(context, Mode::kRead, *header);
}

Result mpeg1a_layer2_data_size(BitstreamContext& context, const mpeg1a_header* header) {
  return Layer2Data(context, Mode::kMeasure, *header);
}

Result mpeg1a_layer2_data_write(BitstreamContext& context, const mpeg1a_header* header) {
  return Layer2Data(context, Mode::kWrite, *header);
}

}  // namespace bitstream
