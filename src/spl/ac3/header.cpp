#include "spl/ac3/header.h"

#include <algorithm>
#include <array>

#include "spl/frame/reference_time.h"
#include "standards/ac3.h"

namespace SPL_AC3 {
namespace {

constexpr uint32_t kSyncWordSize = 2;
constexpr uint32_t kLongestHeader = 10;  // Bytes up to langcod.
constexpr uint16_t kShortestEac3Frame = 7;
constexpr uint32_t kSamplesPerBlock = 256;
constexpr uint32_t kSamplesPerAc3Frame = 6 * kSamplesPerBlock;

constexpr const auto& kSampleRates = standards::ac3::kSamplingRates;
constexpr const auto& kChannels = standards::ac3::kFullBandwidthChannels;
constexpr const auto& kBitRates = standards::ac3::kBitRates;
constexpr std::array<uint32_t, 4> kBlocks = {1, 2, 3, 6};  // By numblkscod (E-AC-3, E.2.3.1.4).

/// The CRC of ATSC A/52: x^16 + x^15 + x^2 + 1, from 0, most significant bit first.
constexpr std::array<uint16_t, 256> kCrcTable = [] {
  constexpr uint16_t kPolynomial = 0x8005;
  std::array<uint16_t, 256> table{};
  for (uint32_t byte = 0; byte < table.size(); ++byte) {
    auto crc = static_cast<uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>(crc & 0x8000 ? crc << 1 ^ kPolynomial : crc << 1);
    table[byte] = crc;
  }
  return table;
}();

/// The CRC of bytes `begin` to `end` of a frame, whose 16-bit words have their bytes exchanged when `swapped`. A
/// frame's check words make it 0 over what they cover.
uint16_t FrameCrc(const uint8_t* frame, uint32_t begin, uint32_t end, bool swapped) {
  const uint32_t flip = swapped ? 1 : 0;
  uint16_t crc = 0;
  for (uint32_t i = begin; i < end; ++i) {
    crc = static_cast<uint16_t>(crc << 8 ^ kCrcTable[(crc >> 8) ^ frame[i ^ flip]]);
  }
  return crc;
}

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

bool AC3Hdr::HasValidCrc(const uint8_t* frame) const {
  if (!IsValid() || frame_size < 2 * kSyncWordSize) return false;
  // Neither covers the sync word.
  if (FrameCrc(frame, kSyncWordSize, frame_size, !big_endian) != 0) return false;
  if (is_eac3) return true;
  const uint32_t words = frame_size / 2;
  const uint32_t five_eighths = 2 * ((words >> 1) + (words >> 3));
  return FrameCrc(frame, kSyncWordSize, five_eighths, !big_endian) == 0;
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
  sample_rate = static_cast<uint16_t>(kSampleRates[fscod]);
  bit_rate = kBitRates[frmsizecod / 2] * 1000U;
  frame_size = static_cast<uint16_t>(2 * standards::ac3::FrameWords(frmsizecod, sample_rate));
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
  sample_rate = static_cast<uint16_t>(reduced_rate ? kSampleRates[code] / 2 : kSampleRates[fscod]);
  const uint32_t samples = (reduced_rate ? kBlocks.back() : kBlocks[code]) * kSamplesPerBlock;
  acmod = bits.ReadBits(3);
  lfeon = bits.ReadBit();
  bits.SkipBits(5);  // bsid
  bit_rate = uint32_t{sample_rate} * frame_size * 8 / samples;
  frame_duration = samples * SPL::kUnitsPerSecond / sample_rate;
  return true;
}

}  // namespace SPL_AC3
