#include "spl/aac/adts_header.h"

#include "spl/aac/sampling.h"
#include "spl/frame/bit_reader.h"
#include "spl/frame/reference_time.h"

namespace SPL_AAC {
namespace {

constexpr uint32_t kSyncWord = 0xFFF;
constexpr uint32_t kSamplesPerBlock = 1024;
constexpr uint32_t kLowComplexityProfile = 1;
constexpr uint16_t kVariableBitRate = 0x7FF;

}  // namespace

bool AACHdr::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (size < kSize || !IsAdtsSyncWord(data)) return false;
  SPL::BitstreamReader bits(data, kSize);
  bits.SkipBits(12);
  ID = bits.ReadBit();
  layer = bits.ReadBits(2);
  protection_absent = bits.ReadBit();
  profile = bits.ReadBits(2);
  sampling_frequency_index = bits.ReadBits(4);
  private_bit = bits.ReadBit();
  channel_configuration = bits.ReadBits(3);
  original_copy = bits.ReadBit();
  home = bits.ReadBit();
  copyright_identification_bit = bits.ReadBit();
  copyright_identification_start = bits.ReadBit();
  aac_frame_length = bits.ReadBits(13);
  adts_buffer_fullness = bits.ReadBits(11);
  number_of_raw_data_blocks_in_frame = bits.ReadBits(2);
  if (layer != 0 || aac_frame_length < kSize) return false;

  sample_rate = ID && sampling_frequency_index >= kMpeg2SampleRateCount ? 0 : SampleRateOf(sampling_frequency_index);
  if (sample_rate == 0) return false;
  channel_count = ChannelCountOf(channel_configuration);
  const uint32_t blocks = number_of_raw_data_blocks_in_frame + 1;
  samples_per_frame = blocks * kSamplesPerBlock;
  frame_duration = kSamplesPerBlock * SPL::kUnitsPerSecond / sample_rate * blocks;
  return SetValid();
}

void AACHdr::Write(SPL::BitstreamWriter& bits) const {
  bits.PutBits(kSyncWord, 12);
  bits.PutBits(ID, 1);
  bits.PutBits(layer, 2);
  bits.PutBits(protection_absent, 1);
  bits.PutBits(profile, 2);
  bits.PutBits(sampling_frequency_index, 4);
  bits.PutBits(private_bit, 1);
  // Three bits hold the codes up to 7. A member of 8 counts eight channels, which is 7 on the wire; the others leave
  // the channels to a program_config_element.
  bits.PutBits(channel_configuration < 8 ? channel_configuration : channel_configuration == 8 ? 7 : 0, 3);
  bits.PutBits(original_copy, 1);
  bits.PutBits(home, 1);
  bits.PutBits(copyright_identification_bit, 1);
  bits.PutBits(copyright_identification_start, 1);
  bits.PutBits(aac_frame_length, 13);
  bits.PutBits(adts_buffer_fullness, 11);
  bits.PutBits(number_of_raw_data_blocks_in_frame, 2);
}

// Protection adds the CRC and the position of each block after the first, 16 bits each.
uint32_t AACHdr::GetHeaderSize() const {
  return protection_absent ? kSize : kSize + 2 + 2 * number_of_raw_data_blocks_in_frame;
}

bool AACHdr::IsFormatChanged(const AACHdr& other) const {
  return !IsValid() || !other.IsValid() || sample_rate != other.sample_rate || channel_count != other.channel_count;
}

void AACHdr::UpdateIndices() {
  if (const uint32_t index = IndexOfSampleRate(sample_rate); index < kMpeg2SampleRateCount) {
    sampling_frequency_index = index;
  }
  channel_configuration = ChannelConfigurationOf(channel_count);
}

void AACHdr::SetDefaults() {
  ID = layer = sampling_frequency_index = private_bit = 0;
  original_copy = home = copyright_identification_bit = copyright_identification_start = 0;
  number_of_raw_data_blocks_in_frame = 0;
  protection_absent = 1;
  profile = kLowComplexityProfile;
  channel_configuration = channel_count = 1;
  aac_frame_length = kSize;
  adts_buffer_fullness = kVariableBitRate;
}

}  // namespace SPL_AAC
