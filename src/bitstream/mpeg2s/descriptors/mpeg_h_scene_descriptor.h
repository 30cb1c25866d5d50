// The groups, switch groups and presets of an MPEG-H 3D audio scene.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

/// The counts of members and conditions are one less than the sizes of their lists (ISO/IEC 23008-3, 15.3).
struct MpegH3dAudioSceneDescriptor
    : DescriptorOf<MpegH3dAudioSceneDescriptor, TAG_MPEG_H_3dAudio_scene_descriptor, ExtensionDescriptor> {
  // In ISO/IEC 23008-3 the azimuth, elevation and distance offsets are sent only with
  // mae_allowPositionInteractivity, the gains only with mae_allowGainInteractivity, and the
  // language only with mae_hasContentLanguage. The defaulted comparison still looks at every
  // field, so a leftover value behind a cleared flag makes two groups unequal.
  struct Group {
    uint8_t mae_groupID{};
    uint8_t mae_allowOnOff{};
    uint8_t mae_defaultOnOff{};
    uint8_t mae_allowPositionInteractivity{};
    uint8_t mae_allowGainInteractivity{};
    uint8_t mae_hasContentLanguage{};
    uint8_t mae_contentKind{};
    uint8_t mae_interactivityMinAzOffset{};
    uint8_t mae_interactivityMaxAzOffset{};
    uint8_t mae_interactivityMinElOffset{};
    uint8_t mae_interactivityMaxElOffset{};
    uint8_t mae_interactivityMinDistOffset{};
    uint8_t mae_interactivityMaxDistOffset{};
    uint8_t mae_interactivityMinGain{};
    uint8_t mae_interactivityMaxGain{};
    uint32_t mae_contentLanguage{};
    void Syntax(Pass& s);
    bool operator==(const Group&) const = default;
  };

  // Names groups by their mae_groupID. The default group is likewise an ID, not an index into
  // `members`.
  struct SwitchGroup {
    uint8_t mae_switchGroupID{};
    uint8_t mae_switchGroupAllowOnOff{};
    uint8_t mae_switchGroupDefaultOnOff{};
    // Three members give 2 here, and 0 means one member, so an empty `members` has no coded form.
    uint8_t mae_bsSwitchGroupNumMembers{};
    std::vector<uint8_t> members;
    uint8_t mae_switchGroupDefaultGroupID{};
    void Syntax(Pass& s);
    bool operator==(const SwitchGroup&) const = default;
  };

  // One group's settings within a preset. It has no tag or length of its own, as it is an element
  // of GroupPreset::conditions.
  struct GroupPresetCondition {
    uint8_t mae_groupPresetGroupID{};
    uint8_t mae_groupPresetConditionOnOff{};
    uint8_t mae_groupPresetDisableGainInteractivity{};
    uint8_t mae_groupPresetGainFlag{};
    uint8_t mae_groupPresetDisablePositionInteractivity{};
    uint8_t mae_groupPresetPositionFlag{};
    uint8_t mae_groupPresetGain{};
    uint8_t mae_groupPresetAzOffset{};
    uint8_t mae_groupPresetElOffset{};
    uint8_t mae_groupPresetDistFactor{};
    void Syntax(Pass& s);
    bool operator==(const GroupPresetCondition&) const = default;
  };

  // Holds its conditions by value, so copying or comparing a preset covers them too.
  struct GroupPreset {
    uint8_t mae_groupPresetID{};
    uint8_t mae_groupPresetKind{};
    // One less than the size of `conditions`: 0 stands for a single condition, 4 for five.
    uint8_t mae_numGroupPresetConditions{};
    std::vector<GroupPresetCondition> conditions;
    void Syntax(Pass& s);
    bool operator==(const GroupPreset&) const = default;
  };

  // The three flags say which of the lists below are sent: groups, switch groups and presets, in
  // that order.
  uint8_t groupDefinitionPresent{};
  uint8_t switchGroupDefinitionPresent{};
  uint8_t presetGroupDefinitionPresent{};
  uint8_t _3dAudioSceneInfoID{};
  uint8_t numGroups{};
  std::vector<Group> groups;
  uint8_t numSwitchGroups{};
  std::vector<SwitchGroup> switchGroups;
  uint8_t mae_numGroupPresets{};
  std::vector<GroupPreset> groupPresets;
  std::vector<uint8_t> reserved_byte;  ///< As sent.

  void Syntax(Pass& s) override;
  bool operator==(const MpegH3dAudioSceneDescriptor&) const = default;
};

}  // namespace bitstream
