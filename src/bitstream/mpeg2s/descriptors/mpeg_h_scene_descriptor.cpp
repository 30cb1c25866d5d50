#include "bitstream/mpeg2s/descriptors/mpeg_h_scene_descriptor.h"

namespace bitstream {

void MpegH3dAudioSceneDescriptor::Group::Syntax(Pass& s) {
  s.Reserved(1);
  s.Bits(7, FIELD(mae_groupID));
  s.Reserved(3);
  s.Bits(1, FIELD(mae_allowOnOff));
  s.Bits(1, FIELD(mae_defaultOnOff));
  s.Bits(1, FIELD(mae_allowPositionInteractivity));
  s.Bits(1, FIELD(mae_allowGainInteractivity));
  s.Bits(1, FIELD(mae_hasContentLanguage));
  s.Reserved(4);
  s.Bits(4, FIELD(mae_contentKind));
  if (mae_allowPositionInteractivity) {
    s.Reserved(1);
    s.Bits(7, FIELD(mae_interactivityMinAzOffset));
    s.Reserved(1);
    s.Bits(7, FIELD(mae_interactivityMaxAzOffset));
    s.Reserved(3);
    s.Bits(5, FIELD(mae_interactivityMinElOffset));
    s.Reserved(3);
    s.Bits(5, FIELD(mae_interactivityMaxElOffset));
    s.Bits(4, FIELD(mae_interactivityMinDistOffset));
    s.Bits(4, FIELD(mae_interactivityMaxDistOffset));
  }
  if (mae_allowGainInteractivity) {
    s.Reserved(2);
    s.Bits(6, FIELD(mae_interactivityMinGain));
    s.Reserved(3);
    s.Bits(5, FIELD(mae_interactivityMaxGain));
  }
  if (mae_hasContentLanguage) s.Bits(24, FIELD(mae_contentLanguage));
}

void MpegH3dAudioSceneDescriptor::SwitchGroup::Syntax(Pass& s) {
  s.Reserved(1);
  s.Bits(5, FIELD(mae_switchGroupID));
  s.Bits(1, FIELD(mae_switchGroupAllowOnOff));
  s.Bits(1, FIELD(mae_switchGroupDefaultOnOff));
  s.Reserved(3);
  s.List(FIELD(members), s.Count(5, FIELD(mae_bsSwitchGroupNumMembers), members, 1), {.flat = true}, [&](uint8_t& id) {
    s.Reserved(1);
    s.Bits(7, "mae_switchGroupMemberID[i]", id);
  });
  s.Reserved(1);
  s.Bits(7, FIELD(mae_switchGroupDefaultGroupID));
}

void MpegH3dAudioSceneDescriptor::GroupPresetCondition::Syntax(Pass& s) {
  s.Bits(7, FIELD(mae_groupPresetGroupID));
  s.Bits(1, FIELD(mae_groupPresetConditionOnOff));
  if (!mae_groupPresetConditionOnOff) return;
  s.Reserved(4);
  s.Bits(1, FIELD(mae_groupPresetDisableGainInteractivity));
  s.Bits(1, FIELD(mae_groupPresetGainFlag));
  s.Bits(1, FIELD(mae_groupPresetDisablePositionInteractivity));
  s.Bits(1, FIELD(mae_groupPresetPositionFlag));
  if (mae_groupPresetGainFlag) s.Bits(8, FIELD(mae_groupPresetGain));
  if (!mae_groupPresetPositionFlag) return;
  s.Bits(8, FIELD(mae_groupPresetAzOffset));
  s.Reserved(2);
  s.Bits(6, FIELD(mae_groupPresetElOffset));
  s.Reserved(4);
  s.Bits(4, FIELD(mae_groupPresetDistFactor));
}

void MpegH3dAudioSceneDescriptor::GroupPreset::Syntax(Pass& s) {
  s.Reserved(3);
  s.Bits(5, FIELD(mae_groupPresetID));
  s.Reserved(3);
  s.Bits(5, FIELD(mae_groupPresetKind));
  s.Reserved(4);
  s.List(FIELD(conditions), s.Count(4, FIELD(mae_numGroupPresetConditions), conditions, 1), {.flat = true});
}

void MpegH3dAudioSceneDescriptor::Syntax(Pass& s) {
  s.OnOverrun(kNotEnoughData);
  s.Bits(1, FIELD(groupDefinitionPresent));
  s.Bits(1, FIELD(switchGroupDefinitionPresent));
  s.Bits(1, FIELD(presetGroupDefinitionPresent));
  s.Reserved(5);
  s.Bits(8, FIELD(_3dAudioSceneInfoID));
  if (groupDefinitionPresent) {
    s.Reserved(1);
    s.List(FIELD(groups), s.Count(7, FIELD(numGroups), groups), {.flat = true});
  }
  if (switchGroupDefinitionPresent) {
    s.Reserved(3);
    s.List(FIELD(switchGroups), s.Count(5, FIELD(numSwitchGroups), switchGroups), {.flat = true});
  }
  if (presetGroupDefinitionPresent) {
    s.Reserved(3);
    s.List(FIELD(groupPresets), s.Count(5, FIELD(mae_numGroupPresets), groupPresets), {.flat = true});
  }
  s.Rest(FIELD(reserved_byte));
}

}  // namespace bitstream
