#include "spl/aes/header.h"

#include "spl/frame/bit_reader.h"
#include "spl/frame/reference_time.h"

namespace SPL_AES {
namespace {

constexpr uint32_t kHeaderSize = 4;

// Hz by version and sampling_frequency; 0 where either is reserved.
constexpr uint32_t kSampleRates[4][4] = {{11025, 12000, 8000}, {}, {22050, 24000, 16000}, {44100, 48000, 32000}};

// kbit/s by layer and bitrate_index; 0 for the reserved layer, the free format and the forbidden index.
constexpr uint16_t kMpeg1BitRates[4][16] = {{},
                                            {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
                                            {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                            {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}};
constexpr uint16_t kLowRateBitRates[4][16] = {{},
                                              {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                              {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                              {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256}};

uint32_t SamplesPerFrame(Version version, Layer layer) {
  if (layer == Layer::kI) return 384;
  return layer == Layer::kIII && version != Version::kMpeg1 ? 576 : 1152;
}

}  // namespace

bool AESHdr::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (size < kHeaderSize || !IsSyncWord(data)) return false;
  SPL::BitstreamReader bits(data, kHeaderSize);
  bits.SkipBits(11);
  bits.Read(version, 2);
  bits.Read(layer, 2);
  protection_bit = bits.ReadBit();
  bitrate_index = bits.ReadBits(4);
  sampling_frequency = bits.ReadBits(2);
  padding_bit = bits.ReadBit();
  private_bit = bits.ReadBit();
  bits.Read(mode, 2);
  mode_extension = bits.ReadBits(2);
  copyright = bits.ReadBit();
  original_home = bits.ReadBit();
  emphasis = bits.ReadBit();

  const auto& bit_rates = version == Version::kMpeg1 ? kMpeg1BitRates : kLowRateBitRates;
  bit_rate = bit_rates[static_cast<uint32_t>(layer)][bitrate_index] * 1000;
  sample_rate = kSampleRates[static_cast<uint32_t>(version)][sampling_frequency];
  if (bit_rate == 0 || sample_rate == 0) return false;

  samples_per_frame = SamplesPerFrame(version, layer);
  const uint32_t slot_size = layer == Layer::kI ? 4 : 1;
  frame_length = (samples_per_frame / 8 / slot_size * bit_rate / sample_rate + padding_bit) * slot_size;
  frame_duration = samples_per_frame * SPL::kUnitsPerSecond / sample_rate;
  return SetValid();
}

bool AESHdr::IsFormatChanged(const AESHdr& other) const {
  return !IsValid() || !other.IsValid() || copyright != other.copyright || original_home != other.original_home ||
         sampling_frequency != other.sampling_frequency || protection_bit != other.protection_bit ||
         layer != other.layer;
}

}  // namespace SPL_AES
