// The descriptors of EN 300 468 for AC-3, AC-4 and AAC audio, and for what an audio stream is for.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

// The four flags decide which of the four one-byte values are coded. Set the flag along with the
// value: the members are plain data and nothing here ties them together.
struct Ac3Descriptor : DescriptorOf<Ac3Descriptor, TAG_AC3_descriptor> {
  uint8_t AC3_type_flag{};
  uint8_t bsid_flag{};
  uint8_t mainid_flag{};
  uint8_t asvc_flag{};
  uint8_t AC3_type{};
  uint8_t bsid{};
  uint8_t mainid{};
  uint8_t asvc{};
  std::vector<uint8_t> additional_info;

  Ac3Descriptor() = default;
  // `length` goes to the base as the descriptor's length; it isn't computed from the flags or from
  // `additional_info`.
  Ac3Descriptor(uint8_t length, uint8_t AC3_type_flag, uint8_t bsid_flag, uint8_t mainid_flag, uint8_t asvc_flag,
                uint8_t AC3_type, uint8_t bsid, uint8_t mainid, uint8_t asvc, std::vector<uint8_t> additional_info);
  void Syntax(Pass& s) override;
  bool operator==(const Ac3Descriptor&) const = default;
};

// Differs from Ac3Descriptor in that its first byte has no reserved bits: they hold
// `mixinfoexists` and three substream flags.
struct EnhancedAc3Descriptor : DescriptorOf<EnhancedAc3Descriptor, TAG_enhanced_ac3_descriptor> {
  uint8_t component_type_flag{};
  uint8_t bsid_flag{};
  uint8_t mainid_flag{};
  uint8_t asvc_flag{};
  // Stands by itself: no other member is coded because of it.
  uint8_t mixinfoexists{};
  uint8_t substream1_flag{};
  uint8_t substream2_flag{};
  uint8_t substream3_flag{};
  uint8_t component_type{};
  uint8_t bsid{};
  uint8_t mainid{};
  uint8_t asvc{};
  uint8_t substream1{};
  uint8_t substream2{};
  uint8_t substream3{};
  std::vector<uint8_t> additional_info_byte;

  EnhancedAc3Descriptor() = default;
  // For the common case of at most a component type. Set the other members after construction.
  EnhancedAc3Descriptor(uint8_t length, uint8_t component_type_flag, uint8_t component_type);
  void Syntax(Pass& s) override;
  bool operator==(const EnhancedAc3Descriptor&) const = default;
};

/// Everything after `profile_and_level` exists only while `descriptor_length` is above 1, so set that before measuring.
struct AacDescriptor : DescriptorOf<AacDescriptor, TAG_AAC_descriptor> {
  uint8_t profile_and_level{};
  uint8_t AAC_type_flag{};
  uint8_t SAOC_DE_flag{};
  uint8_t AAC_type{};
  std::vector<uint8_t> additional_info_byte;

  AacDescriptor() = default;
  // Pass at least 2, or 0 which is taken as 2, to have the type and the additional info coded.
  AacDescriptor(uint8_t length, uint8_t profile_and_level, uint8_t AAC_type_flag, uint8_t SAOC_DE_flag,
                uint8_t AAC_type, std::vector<uint8_t> additional_info_byte);
  // The one-byte form: length 1 makes Syntax end after the profile. It is explicit so that a plain
  // number doesn't turn into a descriptor unnoticed.
  explicit AacDescriptor(uint8_t profile_and_level) : DescriptorOf(1), profile_and_level(profile_and_level) {}
  void Syntax(Pass& s) override;
  bool operator==(const AacDescriptor&) const = default;
};

// The two flags are independent: `ac4_config_flag` brings in the dialogue enhancement and channel
// mode, `ac4_toc_flag` the counted `ac4_dsi_byte`.
struct Ac4Descriptor : DescriptorOf<Ac4Descriptor, TAG_AC4_descriptor, DvbExtensionDescriptor> {
  uint8_t ac4_config_flag{};
  uint8_t ac4_toc_flag{};
  uint8_t ac4_dialog_enhancement_enabled{};
  uint8_t ac4_channel_mode{};
  // The number of bytes in `ac4_dsi_byte`, not of those in `additional_info_byte`, which has no
  // count and runs to the end.
  uint8_t ac4_toc_len{};
  std::vector<uint8_t> ac4_dsi_byte;
  std::vector<uint8_t> additional_info_byte;

  void Syntax(Pass& s) override;
  bool operator==(const Ac4Descriptor&) const = default;
};

struct SupplementaryAudioDescriptor
    : DescriptorOf<SupplementaryAudioDescriptor, TAG_supplementary_audio_descriptor, DvbExtensionDescriptor> {
  uint8_t mix_type{};
  uint8_t editorial_classification{};
  uint8_t language_code_present{};
  // Three 8-bit characters in the low 24 bits, the first one highest: "eng" is 0x656E67. Coded
  // only with `language_code_present`.
  uint32_t ISO_639_language_code{};
  std::vector<uint8_t> private_data_byte;

  SupplementaryAudioDescriptor() = default;
  SupplementaryAudioDescriptor(uint8_t length, uint8_t mix_type, uint8_t editorial_classification,
                               uint8_t language_code_present, uint32_t ISO_639_language_code);
  void Syntax(Pass& s) override;
  bool operator==(const SupplementaryAudioDescriptor&) const = default;
};

struct AudioPreselectionDescriptor
    : DescriptorOf<AudioPreselectionDescriptor, TAG_audio_preselection_descriptor, DvbExtensionDescriptor> {
  // Entries vary in size with their last four flags. When measuring or writing, Syntax may change
  // an entry: it empties `component_tag` and `future_extension_byte` and zeroes their counts if
  // the flag is off, so an object can differ from an earlier copy.
  struct Preselection {
    uint8_t preselection_id{};
    uint8_t audio_rendering_indication{};
    uint8_t audio_description{};
    uint8_t spoken_subtitles{};
    uint8_t dialogue_enhancement{};
    uint8_t interactivity_enabled{};
    uint8_t language_code_present{};
    uint8_t text_label_present{};
    uint8_t multi_stream_info_present{};
    uint8_t future_extension{};
    uint32_t ISO_639_language_code{};
    uint8_t message_id{};
    uint8_t num_aux_components{};
    std::vector<uint8_t> component_tag;
    uint8_t future_extension_length{};
    std::vector<uint8_t> future_extension_byte;
    void Syntax(Pass& s);
    bool operator==(const Preselection&) const = default;
  };

  // The size of `preselections`, coded in 5 bits.
  uint8_t num_preselections{};
  std::vector<Preselection> preselections;

  void Syntax(Pass& s) override;
  bool operator==(const AudioPreselectionDescriptor&) const = default;
};

}  // namespace bitstream
