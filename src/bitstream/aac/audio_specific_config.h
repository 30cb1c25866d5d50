// The MPEG-4 AudioSpecificConfig (ISO/IEC 14496-3, 1.6.2.1) of the general audio object types, with SBR and PS.
// Twin of spl/aac/audio_specific_config.h and specific_configs.h: those read what the demultiplexer needs, this one the
// whole syntax to print and write.
#pragma once

#include <array>
#include <cstdint>

#include "bitstream/aac/program_config.h"

namespace bitstream {

/// The GASpecificConfig (4.4.1).
struct ga_specific_config {
  uint8_t frameLengthFlag{};
  uint8_t dependsOnCoreCoder{};
  uint16_t coreCoderDelay{};
  uint8_t extensionFlag{};
  uint8_t layerNr{};
  uint8_t numOfSubFrame{};
  uint16_t layer_length{};
  uint8_t aacSectionDataResilienceFlag{};
  uint8_t aacScalefactorDataResilienceFlag{};
  uint8_t aacSpectralDataResilienceFlag{};
  uint8_t extensionFlag3{};
  program_config_element pce;  ///< Where channelConfiguration is 0.
};

struct audio_specific_config : ga_specific_config {
  static constexpr uint32_t kEndOfList = 0xFFFFFFFF;
  /// The value that a read gives to a presence flag that it does not meet.
  static constexpr int32_t kNotSignalled = -1;

  /// MPEG Surround or a form of SAOC. These are recognised, and refused when present.
  struct SpatialExtension {
    int32_t presentFlag{};
    uint8_t payloadEmbedding{};
    uint8_t configLength{};
    uint16_t configLengthExt{};
  };

  uint32_t audioObjectType{};  ///< Of the core.
  uint8_t samplingFrequencyIndex{};
  uint32_t samplingFrequency{};
  uint8_t channelConfiguration{};
  uint32_t extensionAudioObjectType{};
  uint8_t extensionSamplingFrequencyIndex{};
  uint32_t extensionSamplingFrequency{};
  uint8_t extensionChannelConfiguration{};
  uint32_t explicit_object_type{};  ///< `kAacSbr` or `kAacPs` where the configuration begins with one, else 0.
  uint8_t fillBits{};
  uint8_t epConfig{};
  /// In the order of the stream, up to `kEndOfList`. A write replays them.
  std::array<uint32_t, 7> syncExtensionType{kEndOfList, kEndOfList, kEndOfList, kEndOfList,
                                            kEndOfList, kEndOfList, kEndOfList};
  int32_t sbrPresentFlag{};
  int32_t psPresentFlag{};
  SpatialExtension mps;
  SpatialExtension saoc;
  SpatialExtension ldmps;
  SpatialExtension saocDe;

  // Set by `audio_specific_config_derive`.
  uint32_t core_channel_count{};
  uint32_t core_sampling_rate{};
  uint32_t channel_count{};  ///< This and the next: of the decoder's output.
  uint32_t sampling_rate{};
  uint8_t valid{};
};

void ga_specific_config_OP(CodecPass& s, ga_specific_config* h, uint8_t channelConfiguration, uint32_t audioObjectType);
CODEC_OPERATIONS(ga_specific_config, kAacSyntax);

/// A read expects a cleared record, derives its values, and gives `kBadData` unless they are valid. If `strict`, all
/// that follows the core's configuration is taken for sync extensions; otherwise only what begins with a known value.
/// The other passes ignore `strict`. What is recognised but not supported gives `kNotImplemented`.
void audio_specific_config_OP(CodecPass& s, audio_specific_config* h, bool byte_align, bool strict);
CODEC_OPERATIONS(audio_specific_config, kAacSyntax);

// A configuration that stands alone. The read clears the record first.
Result audio_specific_config_read(BitstreamContext& context, audio_specific_config* config);
Result audio_specific_config_size(BitstreamContext& context, audio_specific_config* config);
Result audio_specific_config_write(BitstreamContext& context, audio_specific_config* config);

/// Returns `valid`: whether both the sampling rate and the channel count are known.
bool audio_specific_config_derive(audio_specific_config* config);

/// Describes AAC LC, deriving nothing. A count that no channel configuration has gives configuration 0.
audio_specific_config* audio_specific_config_init(audio_specific_config* config, uint32_t sampling_rate,
                                                  uint32_t channel_count);

/// Reads 5 bits and, behind their escape value, 6 more.
Result GetAudioObjectType(BitstreamContext& context, uint32_t* audioObjectType);

}  // namespace bitstream
