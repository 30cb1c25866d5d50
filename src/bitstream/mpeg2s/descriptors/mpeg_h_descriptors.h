// Descriptors for MPEG-H 3D audio streams (ISO/IEC 23008-3) and their text labels.
#pragma once

#include <optional>

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

/// ISO/IEC 13818-1, 2.6.106. Writers of editions before the compatible profile sets may set their flag, then a
/// reserved bit, with no sets behind it, or with reserved bytes that cannot be sets (fewer than the count says);
/// `numCompatibleSets` is then absent and those bytes are `reserved_byte`.
struct MpegH3dAudioDescriptor
    : DescriptorOf<MpegH3dAudioDescriptor, TAG_MPEG_H_3dAudio_descriptor, ExtensionDescriptor> {
  uint8_t mpegh3daProfileLevelIndication{};
  uint8_t interactivityEnabled{};
  uint8_t compatibleProfileSetsPresent{};
  uint8_t referenceChannelLayout{};
  std::optional<uint8_t> numCompatibleSets;
  std::vector<uint8_t> CompatibleSetIndication;
  std::vector<uint8_t> reserved_byte;  ///< As sent.

  void Syntax(Pass& s) override;
  bool operator==(const MpegH3dAudioDescriptor&) const = default;
};

struct MpegH3dAudioConfigDescriptor
    : DescriptorOf<MpegH3dAudioConfigDescriptor, TAG_MPEG_H_3dAudio_config_descriptor, ExtensionDescriptor> {
  std::vector<uint8_t> mpegh3daConfig;

  void Syntax(Pass& s) override;
  bool operator==(const MpegH3dAudioConfigDescriptor&) const = default;
};

struct MpegH3dAudioCommandDescriptor
    : DescriptorOf<MpegH3dAudioCommandDescriptor, TAG_MPEG_H_3dAudio_command_descriptor, ExtensionDescriptor> {
  std::vector<uint8_t> data;

  void Syntax(Pass& s) override;
  bool operator==(const MpegH3dAudioCommandDescriptor&) const = default;
};

struct MpegH3dAudioMultiStreamDescriptor
    : DescriptorOf<MpegH3dAudioMultiStreamDescriptor, TAG_MPEG_H_3dAudio_multi_stream_descriptor, ExtensionDescriptor> {
  struct MaeGroup {
    uint8_t mae_group_id{};
    uint8_t is_in_main_stream{};
    uint8_t is_in_ts{};
    uint8_t auxiliary_stream_id{};
    void Syntax(Pass& s);
    bool operator==(const MaeGroup&) const = default;
  };

  uint8_t this_is_main_stream{};
  uint8_t this_stream_id{};
  uint8_t num_auxiliary_streams{};
  uint8_t mae_num_groups{};
  std::vector<MaeGroup> mae_groups;
  std::vector<uint8_t> reserved_byte;  ///< Only their number is kept.

  void Syntax(Pass& s) override;
  bool operator==(const MpegH3dAudioMultiStreamDescriptor&) const = default;
};

struct MpegH3dAudioTextLabelDescriptor
    : DescriptorOf<MpegH3dAudioTextLabelDescriptor, TAG_MPEG_H_3dAudio_text_label_descriptor, ExtensionDescriptor> {
  /// The label of a group, switch group or preset. No character set is applied.
  struct Description {
    uint8_t id{};
    uint8_t data_length{};
    std::vector<uint8_t> data;
    bool operator==(const Description&) const = default;
  };

  struct DescriptionLanguage {
    uint32_t description_language{};
    uint8_t num_group_descriptions{};
    std::vector<Description> group_descriptions;
    uint8_t num_switch_group_descriptions{};
    std::vector<Description> switch_group_descriptions;
    uint8_t num_group_preset_descriptions{};
    std::vector<Description> group_preset_descriptions;
    void Syntax(Pass& s);
    bool operator==(const DescriptionLanguage&) const = default;
  };

  uint8_t _3d_audio_scene_info_id{};
  uint8_t num_desc_languages{};
  std::vector<DescriptionLanguage> description_languages;
  std::vector<uint8_t> reserved_byte;  ///< Only their number is kept.

  void Syntax(Pass& s) override;
  bool operator==(const MpegH3dAudioTextLabelDescriptor&) const = default;
};

}  // namespace bitstream
