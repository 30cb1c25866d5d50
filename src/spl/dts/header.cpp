#include "spl/dts/header.h"

#include <array>

#include "spl/frame/bit_reader.h"

namespace SPL_DTS {
namespace {

// By SFREQ; the invalid codes are taken for 48 kHz.
constexpr std::array<uint32_t, 16> kSampleRates = {48000, 8000,  16000, 32000, 48000, 48000, 11025, 22050,
                                                   44100, 48000, 48000, 12000, 24000, 48000, 48000, 48000};

// By AMODE; the user-defined arrangements above are taken for stereo.
constexpr std::array<uint32_t, 16> kChannels = {1, 2, 2, 2, 2, 3, 3, 4, 4, 5, 6, 6, 6, 7, 8, 8};

}  // namespace

bool DTSHdr::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (size < kSyncWordSize || !IsSyncWord(data)) return false;
  SPL::BitstreamReader bits(data + kSyncWordSize, size - kSyncWordSize);
  FTYPE = bits.ReadBit();
  deficit_sample_count = bits.ReadBits(5);
  CPF = bits.ReadBit();
  NBLKS = bits.ReadBits(7);
  FSIZE = bits.ReadBits(14);
  AMODE = bits.ReadBits(6);
  SFREQ = bits.ReadBits(4);
  bits.SkipBits(15);  // RATE to ASPF
  LFF = bits.ReadBits(2);

  const bool has_lfe = LFF == 1 || LFF == 2;  // 3 is invalid.
  channel_count = (AMODE < kChannels.size() ? kChannels[AMODE] : 2) + has_lfe;
  sample_rate = kSampleRates[SFREQ];
  bits_per_sample = 16;
  return SetValid(!bits.HasError());
}

bool DTSHdr::IsFormatChanged(const DTSHdr& other) const {
  return !IsValid() || !other.IsValid() || channel_count != other.channel_count || SFREQ != other.SFREQ;
}

}  // namespace SPL_DTS
