#include "spl/ac3/header.h"

#include <algorithm>
#include <array>

#include "spl/frame/reference_time.h"

namespace SPL_AC3 {
namespace {

constexpr uint32_t kSyncWordSize = 2;
constexpr uint32_t kLongestHeader = 10;  // Bytes up to langcod.
constexpr uint8_t kLastAc3Bsid = 10;
constexpr uint8_t kLastEac3Bsid = 16;
constexpr uint16_t kShortestEac3Frame = 7;
constexpr uint32_t kSamplesPerBlock = 256;
constexpr uint32_t kSamplesPerAc3Frame = 6 * kSamplesPerBlock;

constexpr std::array<uint16_t, 3> kSampleRates = {48000, 44100, 32000};  // By fscod.
constexpr std::array<uint8_t, 8> kChannels = {2, 1, 2, 3, 3, 4, 4, 5};   // By acmod.
constexpr std::array<uint32_t, 4> kBlocks = {1, 2, 3, 6};                // By numblkscod.

// kbit/s by frmsizecod / 2 (Table 5.18).
constexpr std::array<uint32_t, 19> kBitRates = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                                192, 224, 256, 320, 384, 448, 512, 576, 640};

}  // namespace

bool AC3Hdr::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (size < kSyncWordSize || !CheckSyncWord(data)) return false;
  std::array<uint8_t, kLongestHeader> swapped{};
  if (!big_endian) {
    size = std::min(size & ~1u, kLongestHeader);
    for (uint32_t i = 0; i < size; ++i) swapped[i] = data[i ^ 1];
    data = swapped.data();
  }
  SPL::BitstreamReader bits(data + kSyncWordSize, size - kSyncWordSize);
  if (!ParseBsid(bits)) return false;
  if (!(is_eac3 ? ParseEAC3(bits) : ParseSyncInfo(bits))) return false;
  if (!is_eac3) ParseBSI(bits);
  channel_count = kChannels[acmod] + lfeon;
  return SetValid(!bits.HasError());
}

bool AC3Hdr::CheckSyncWord(const uint8_t* data) {
  if (!IsSyncWord(data)) return false;
  big_endian = data[0] == 0x0B;
  return true;
}

bool AC3Hdr::IsFormatChanged(const AC3Hdr& other) const {
  return !IsValid() || !other.IsValid() || sample_rate != other.sample_rate || frame_size != other.frame_size;
}

// Both syntaxes have bsid 24 bits behind the sync word.
bool AC3Hdr::ParseBsid(SPL::BitstreamReader& bits) {
  bsid = bits.PeekBits(29) & 0x1F;
  is_eac3 = bsid > kLastAc3Bsid;
  return bsid <= kLastEac3Bsid;
}

bool AC3Hdr::ParseSyncInfo(SPL::BitstreamReader& bits) {
  crc1 = bits.ReadBits(16);
  fscod = bits.ReadBits(2);
  frmsizecod = bits.ReadBits(6);
  if (fscod >= kSampleRates.size() || frmsizecod >= 2 * kBitRates.size()) return false;
  sample_rate = kSampleRates[fscod];
  bit_rate = kBitRates[frmsizecod / 2] * 1000;
  // At 44.1 kHz a frame is no whole number of words, and the odd codes stand for the longer one.
  const uint32_t words =
      bit_rate * (kSamplesPerAc3Frame / 16) / sample_rate + (sample_rate == 44100 ? frmsizecod % 2 : 0);
  frame_size = 2 * words;
  frame_duration = kSamplesPerAc3Frame * SPL::kUnitsPerSecond / sample_rate;
  return true;
}

void AC3Hdr::ParseBSI(SPL::BitstreamReader& bits) {
  bits.SkipBits(5);  // bsid
  bsmod = bits.ReadBits(3);
  acmod = bits.ReadBits(3);
  if ((acmod & 1) && acmod != 1) cmixlev = bits.ReadBits(2);
  if (acmod & 4) surmixlev = bits.ReadBits(2);
  if (acmod == 2) dsurmod = bits.ReadBits(2);
  lfeon = bits.ReadBit();
  dialnorm = bits.ReadBits(5);
  compre = bits.ReadBit();
  if (compre) compr = bits.ReadBits(8);
  langcode = bits.ReadBit();
  if (langcode) langcod = bits.ReadBits(8);
}

bool AC3Hdr::ParseEAC3(SPL::BitstreamReader& bits) {
  crc1 = 0;
  strmtyp = bits.ReadBits(2);
  substreamid = bits.ReadBits(3);
  frame_size = (bits.ReadBits(11) + 1) * 2;
  if (frame_size < kShortestEac3Frame) return false;
  fscod = bits.ReadBits(2);
  const bool reduced_rate = fscod >= kSampleRates.size();
  const uint32_t code = bits.ReadBits(2);  // fscod2 at a reduced rate, else numblkscod
  if (reduced_rate && code >= kSampleRates.size()) return false;
  sample_rate = reduced_rate ? kSampleRates[code] / 2 : kSampleRates[fscod];
  const uint32_t samples = (reduced_rate ? kBlocks.back() : kBlocks[code]) * kSamplesPerBlock;
  acmod = bits.ReadBits(3);
  lfeon = bits.ReadBit();
  bits.SkipBits(5);  // bsid
  bit_rate = uint32_t{sample_rate} * frame_size * 8 / samples;
  frame_duration = samples * SPL::kUnitsPerSecond / sample_rate;
  return true;
}

}  // namespace SPL_AC3
