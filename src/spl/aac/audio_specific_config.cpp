#include "spl/aac/audio_specific_config.h"

#include "spl/aac/sampling.h"

namespace SPL_AAC {
namespace {

constexpr uint8_t kReservedFrequencyIndex = 14;
constexpr uint8_t kExplicitFrequencyIndex = 15;
constexpr uint32_t kSyncExtensionBits = 11;
constexpr uint32_t kSbrSyncExtension = 0x2B7;
constexpr uint32_t kPsSyncExtension = 0x548;
constexpr uint8_t kDirectlyMappedProtection = 3;  // epConfig
constexpr uint32_t kLongestConfig = 512;          // Bytes; most of them a program_config_element's comment.

bool IsErrorResilient(uint8_t type) { return type == kErAacLc || (type >= kErAacLtp && type <= kErParametric); }

bool IsGeneralAudio(uint8_t type) {
  return (type >= kAacMain && type <= kTwinVq && type != kSbr) || (IsErrorResilient(type) && type <= kErAacLd);
}

uint8_t ReadObjectType(SPL::BitstreamReader& bits) {
  const uint32_t type = bits.ReadBits(5);
  return type == kObjectTypeEscape ? 32 + bits.ReadBits(6) : type;
}

void WriteObjectType(SPL::BitstreamWriter& bits, uint8_t type) {
  bits.PutBits(std::min<uint8_t>(type, kObjectTypeEscape), 5);
  if (type > kObjectTypeEscape) bits.PutBits(type - 32, 6);
}

// False for a reserved index.
bool ReadFrequency(SPL::BitstreamReader& bits, uint8_t& index, uint32_t& frequency) {
  index = bits.ReadBits(4);
  frequency = index == kExplicitFrequencyIndex ? bits.ReadBits(24) : SampleRateOf(index);
  return index == kExplicitFrequencyIndex || frequency != 0;
}

void WriteFrequency(SPL::BitstreamWriter& bits, uint8_t index, uint32_t frequency) {
  bits.PutBits(index, 4);
  if (index == kExplicitFrequencyIndex) bits.PutBits(frequency, 24);
}

uint8_t FrequencyIndexOf(uint32_t frequency) {
  if (frequency == 0) return kReservedFrequencyIndex;
  const uint32_t index = IndexOfSampleRate(frequency);
  return index < kSampleRates.size() ? index : kExplicitFrequencyIndex;
}

}  // namespace

bool AACAudioSpecificConfig::Read(SPL::BitstreamReader& bits) {
  *this = {};
  audioObjectType = ReadObjectType(bits);
  if (!ReadFrequency(bits, samplingFrequencyIndex, samplingFrequency)) return false;
  channelConfiguration = bits.ReadBits(4);
  channel_count = ChannelCountOf(channelConfiguration);
  const bool hierarchical = audioObjectType == kSbr || audioObjectType == kParametricStereo;
  if (hierarchical) {
    hierarchical_extension_type = kSbr;
    sbrPresentFlag = 1;
    if (audioObjectType == kParametricStereo) psPresentFlag = 1;
    if (!ReadFrequency(bits, extensionSamplingFrequencyIndex, extensionSamplingFrequency)) return false;
    audioObjectType = ReadObjectType(bits);
  }
  if (!ReadObjectConfig(bits)) return false;
  if (IsErrorResilient(audioObjectType)) {
    epConfig = bits.ReadBits(2);
    if (epConfig == kDirectlyMappedProtection) directMapping = bits.ReadBit();
  }
  return SetValid((hierarchical || ReadSyncExtension(bits)) && !bits.HasError());
}

bool AACAudioSpecificConfig::ReadObjectConfig(SPL::BitstreamReader& bits) {
  if (IsGeneralAudio(audioObjectType)) return ga_config.Read(bits, channel_count, audioObjectType);
  if (audioObjectType == kTextToSpeech) return AACTTSSpecificConfig().Read(bits);
  if (audioObjectType >= kMainSynthetic && audioObjectType <= kAlgorithmicSynthesis) {
    return AACStructuredAudioSpecificConfig().Read(bits);
  }
  return true;
}

bool AACAudioSpecificConfig::ReadSyncExtension(SPL::BitstreamReader& bits) {
  if (bits.PeekBits(kSyncExtensionBits) != kSbrSyncExtension) return true;
  syncExtensionType = bits.ReadBits(kSyncExtensionBits);
  extensionAudioObjectType = ReadObjectType(bits);
  sync_extension_names_sbr = extensionAudioObjectType == kSbr;
  if (sync_extension_names_sbr) sbrPresentFlag = bits.ReadBit();
  if (!sbrPresentFlag) return true;
  if (!ReadFrequency(bits, extensionSamplingFrequencyIndex, extensionSamplingFrequency)) return false;
  // Peeked, because in LATM other fields follow at once.
  if (bits.GetBitsLeft() > kSyncExtensionBits && bits.PeekBits(kSyncExtensionBits) == kPsSyncExtension) {
    bits.SkipBits(kSyncExtensionBits);
    psPresentFlag = bits.ReadBit();
  }
  return true;
}

void AACAudioSpecificConfig::Write(SPL::BitstreamWriter& bits) const {
  const bool hierarchical = hierarchical_extension_type == kSbr;
  const uint8_t extension_type = psPresentFlag == 1 ? kParametricStereo : kSbr;
  WriteObjectType(bits, hierarchical ? extension_type : audioObjectType);
  WriteFrequency(bits, FrequencyIndexOf(samplingFrequency), samplingFrequency);
  uint32_t channel_configuration = channelConfiguration;
  if (ga_config.program_config) {
    channel_configuration = 0;
  } else if (channel_count == 0 || ChannelCountOf(channel_configuration) != channel_count) {
    channel_configuration = ChannelConfigurationOf(channel_count);
  }
  bits.PutBits(channel_configuration, 4);
  if (hierarchical) {
    WriteFrequency(bits, extensionSamplingFrequencyIndex, extensionSamplingFrequency);
    WriteObjectType(bits, audioObjectType);
  }
  if (IsGeneralAudio(audioObjectType)) ga_config.Write(bits, channel_configuration, audioObjectType);
  if (IsErrorResilient(audioObjectType)) {
    bits.PutBits(epConfig, 2);
    if (epConfig == kDirectlyMappedProtection) bits.PutBits(directMapping, 1);
  }
  if (IsValid() && !hierarchical && syncExtensionType == kSbrSyncExtension) WriteSyncExtension(bits);
}

void AACAudioSpecificConfig::WriteSyncExtension(SPL::BitstreamWriter& bits) const {
  bits.PutBits(kSbrSyncExtension, kSyncExtensionBits);
  WriteObjectType(bits, extensionAudioObjectType);
  bits.PutBits(sbrPresentFlag, 1);
  if (!sbrPresentFlag) return;
  WriteFrequency(bits, extensionSamplingFrequencyIndex, extensionSamplingFrequency);
  if (psPresentFlag == kNotSignalled) return;
  bits.PutBits(kPsSyncExtension, kSyncExtensionBits);
  bits.PutBits(psPresentFlag, 1);
}

std::vector<uint8_t> AACAudioSpecificConfig::ToBytes() const {
  std::vector<uint8_t> bytes(kLongestConfig);
  SPL::BitstreamWriter bits(bytes.data(), kLongestConfig);
  Write(bits);
  bytes.resize(bits.GetBytesWritten());
  return bytes;
}

}  // namespace SPL_AAC
