// The parts of an AudioSpecificConfig that depend on its object type (ISO/IEC 14496-3).
// Twin of bitstream/aac/audio_specific_config.h: that one has the whole syntax to print and write, this one what the
// demultiplexer needs.
#pragma once

#include <cstdint>
#include <optional>

#include "spl/aac/program_config.h"
#include "spl/frame/bit_reader.h"
#include "spl/frame/bit_writer.h"
#include "spl/frame/header.h"

namespace SPL_AAC {

/// Table 1.17.
enum AudioObjectType : uint8_t {
  kAacMain = 1,
  kAacLc = 2,
  kAacLtp = 4,
  kSbr = 5,
  kAacScalable = 6,
  kTwinVq = 7,
  kTextToSpeech = 12,
  kMainSynthetic = 13,
  kAlgorithmicSynthesis = 16,
  kErAacLc = 17,
  kErAacLtp = 19,
  kErAacScalable = 20,
  kErBsac = 22,
  kErAacLd = 23,
  kErParametric = 27,
  kParametricStereo = 29,
  kObjectTypeEscape = 31,
  kNoObjectType = 255,
};

/// What the configuration classes share. `Config` supplies `Read(reader, arguments...)`.
template <class Config>
struct AACConfig : SPL::BaseHeaderSimple {
  template <class... Arguments>
  bool Parse(const uint8_t* data, uint32_t size, Arguments&&... arguments) {
    SPL::BitstreamReader bits(data, size);
    return static_cast<Config*>(this)->Read(bits, arguments...);
  }

  /// Compares no fields: two valid configurations count as the same.
  bool IsFormatChanged(const Config& other) const { return !IsValid() || !other.IsValid(); }
};

/// The configuration of the general audio coders (4.4.1).
struct AACGASpecificConfig : AACConfig<AACGASpecificConfig> {
  /// A `channel_count` of 0 is replaced by that of the program_config_element.
  bool Read(SPL::BitstreamReader& bits, uint8_t& channel_count, uint8_t object_type);
  void Write(SPL::BitstreamWriter& bits, uint32_t channel_configuration, uint8_t object_type) const;

  /// Fills `program_config`, or empties it and returns false.
  bool ReadProgramConfigElement(SPL::BitstreamReader& bits);
  void WriteProgramConfigElement(SPL::BitstreamWriter& bits) const;
  /// Reads an element for its channel count alone; 0 if it is cut off.
  static uint8_t GetProgramConfigChannels(SPL::BitstreamReader& bits);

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
  std::optional<ProgramConfigElement> program_config;
};

/// The TTS_Sequence of text to speech, read only to get past it; it never becomes valid.
struct AACTTSSpecificConfig : AACConfig<AACTTSSpecificConfig> {
  bool Read(SPL::BitstreamReader& bits);

  uint32_t language_code{};
  uint8_t flags[3]{};
};

/// Structured audio, read only to get past it.
struct AACStructuredAudioSpecificConfig : AACConfig<AACStructuredAudioSpecificConfig> {
  bool Read(SPL::BitstreamReader& bits);
};

}  // namespace SPL_AAC
