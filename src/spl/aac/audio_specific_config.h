// The AudioSpecificConfig, which sets up an MPEG-4 audio decoder (ISO/IEC 14496-3, 1.6.2.1).
// Twin of bitstream/aac/audio_specific_config.h: that one has the whole syntax to print and write, this one what the
// demultiplexer needs.
#pragma once

#include <cstdint>
#include <vector>

#include "spl/aac/specific_configs.h"

namespace SPL_AAC {

/// Starts as stereo AAC LC at 48 kHz. With SBR, the type and the frequency are those of the core coder.
struct AACAudioSpecificConfig : AACConfig<AACAudioSpecificConfig> {
  static constexpr int8_t kNotSignalled = -1;

  bool Read(SPL::BitstreamReader& bits);
  /// Codes the frequency from `samplingFrequency` and the channels by the program_config_element if there is one,
  /// else by `channelConfiguration` if it gives `channel_count`, else by the first configuration that does.
  void Write(SPL::BitstreamWriter& bits) const;
  /// What `Write` gives, filled up with zero bits.
  std::vector<uint8_t> ToBytes() const;

  uint8_t audioObjectType = kAacLc;
  uint8_t samplingFrequencyIndex{};
  uint32_t samplingFrequency = 48000;  ///< Hz.
  uint8_t channelConfiguration = 2;    ///< Written back while it gives `channel_count`.
  uint8_t channel_count = 2;
  uint8_t hierarchical_extension_type = kNoObjectType;  ///< kSbr when the first object type announces SBR or PS.
  uint8_t extensionAudioObjectType{};                   ///< Of the sync extension.
  uint8_t extensionSamplingFrequencyIndex{};
  uint32_t extensionSamplingFrequency{};  ///< Hz.
  uint16_t syncExtensionType{};
  int8_t psPresentFlag = kNotSignalled;
  uint8_t sbrPresentFlag{};
  bool sync_extension_names_sbr{};
  uint8_t epConfig{};
  uint8_t directMapping{};
  AACGASpecificConfig ga_config;

 private:
  bool ReadObjectConfig(SPL::BitstreamReader& bits);
  bool ReadSyncExtension(SPL::BitstreamReader& bits);
  void WriteSyncExtension(SPL::BitstreamWriter& bits) const;
};

}  // namespace SPL_AAC
