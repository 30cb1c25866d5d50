// Descriptors for MPEG-4 video, audio and text, and for MPEG-2 AAC.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

struct Mpeg4VideoDescriptor : DescriptorOf<Mpeg4VideoDescriptor, TAG_MPEG4_video_descriptor> {
  uint8_t MPEG_4_visual_profile_and_level{};

  void Syntax(Pass& s) override;
  bool operator==(const Mpeg4VideoDescriptor&) const = default;
};

struct Mpeg4AudioDescriptor : DescriptorOf<Mpeg4AudioDescriptor, TAG_MPEG4_audio_descriptor> {
  uint8_t MPEG_4_audio_profile_and_level{};

  void Syntax(Pass& s) override;
  bool operator==(const Mpeg4AudioDescriptor&) const = default;
};

/// ISO/IEC 14496-17.
struct TextConfig : SyntaxObject {
  uint8_t textFormat{};
  uint16_t textConfigLength{};
  std::vector<uint8_t> formatSpecificTextConfig;

  TextConfig() = default;
  TextConfig(uint8_t format, uint16_t length, std::vector<uint8_t> config)
      : textFormat(format), textConfigLength(length), formatSpecificTextConfig(std::move(config)) {}
  void Syntax(Pass& s) override;
  bool operator==(const TextConfig&) const = default;
};

struct Mpeg4TextDescriptor : DescriptorOf<Mpeg4TextDescriptor, TAG_MPEG4_text_descriptor> {
  TextConfig textConfig;

  void Syntax(Pass& s) override;
  bool operator==(const Mpeg4TextDescriptor&) const = default;
};

struct Mpeg4AudioExtensionDescriptor
    : DescriptorOf<Mpeg4AudioExtensionDescriptor, TAG_MPEG4_audio_extension_descriptor> {
  uint8_t ASC_flag{};
  uint8_t num_of_loops{};
  std::vector<uint8_t> audioProfileLevelIndication;
  uint8_t ASC_size{};
  std::vector<uint8_t> audioSpecificConfig;

  void Syntax(Pass& s) override;
  bool operator==(const Mpeg4AudioExtensionDescriptor&) const = default;
};

struct Mpeg2AacAudioDescriptor : DescriptorOf<Mpeg2AacAudioDescriptor, TAG_MPEG2_AAC_audio_descriptor> {
  uint8_t MPEG2_AAC_profile{};
  uint8_t MPEG2_AAC_channel_configuration{};
  uint8_t MPEG2_AAC_additional_information{};

  void Syntax(Pass& s) override;
  bool operator==(const Mpeg2AacAudioDescriptor&) const = default;
};

}  // namespace bitstream
