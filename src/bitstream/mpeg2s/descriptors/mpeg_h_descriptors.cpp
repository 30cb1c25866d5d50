#include "bitstream/mpeg2s/descriptors/mpeg_h_descriptors.h"

#include "bitstream/mpeg2s/descriptors/reserved_tail.h"

namespace bitstream {
namespace {

using Description = MpegH3dAudioTextLabelDescriptor::Description;

/// What tells the three lists of labels apart.
struct LabelKind {
  unsigned bits;  ///< Of the count and of each id.
  const char* scope;
  const char* id;
  const char* length;
  const char* data;
};

constexpr LabelKind kGroupLabels{7, "group_description", "mae_description_group_id", "group_description_data_length",
                                 "group_description_data"};
constexpr LabelKind kSwitchGroupLabels{5, "switch_group_description", "mae_description_switch_group_id",
                                       "switch_group_description_data_length", "switch_group_description_data"};
constexpr LabelKind kPresetLabels{5, "group_preset_description", "mae_description_group_preset_id",
                                  "group_preset_description_data_length", "group_preset_description_data"};

void Labels(Pass& s, const LabelKind& kind, const char* count_name, uint8_t& count, const char* name,
            std::vector<Description>& labels) {
  s.Reserved(8 - kind.bits);
  s.List(name, labels, s.Count(kind.bits, count_name, count, labels), {.item = kind.scope}, [&](Description& label) {
    s.Reserved(8 - kind.bits);
    s.Bits(kind.bits, kind.id, label.id);
    s.CountedBytes(8, kind.length, label.data_length, kind.data, label.data);
  });
}

}  // namespace

void MpegH3dAudioDescriptor::Syntax(Pass& s) {
  s.Bits(8, FIELD(mpegh3daProfileLevelIndication));
  s.Bits(1, FIELD(interactivityEnabled));
  s.Bits(1, FIELD(compatibleProfileSetsPresent));
  s.Reserved(8);
  s.Bits(6, FIELD(referenceChannelLayout));
  bool sets = numCompatibleSets.has_value();
  // Where the sets it counts are not there, the flag is an older edition's reserved '1' and the bytes behind it
  // are reserved.
  if (s.reading()) sets = s.ok() && s.BytesLeft() > PeekBits(s.context(), 8);
  if (compatibleProfileSetsPresent && (s.reading() ? sets : s.Present(sets, "numCompatibleSets"))) {
    uint8_t& count = numCompatibleSets ? *numCompatibleSets : numCompatibleSets.emplace();
    s.CountedBytes(8, "numCompatibleSets", count, FIELD(CompatibleSetIndication));
  } else if (s.filling()) {
    numCompatibleSets.reset();
    CompatibleSetIndication.clear();
  }
  s.Rest(FIELD(reserved_byte));
}

void MpegH3dAudioConfigDescriptor::Syntax(Pass& s) { s.Rest(FIELD(mpegh3daConfig)); }

void MpegH3dAudioCommandDescriptor::Syntax(Pass& s) { s.Rest(FIELD(data)); }

void MpegH3dAudioMultiStreamDescriptor::MaeGroup::Syntax(Pass& s) {
  s.Bits(7, FIELD(mae_group_id));
  s.Bits(1, FIELD(is_in_main_stream));
  if (is_in_main_stream) return;
  s.Bits(1, FIELD(is_in_ts));
  s.Bits(7, FIELD(auxiliary_stream_id));
}

void MpegH3dAudioMultiStreamDescriptor::Syntax(Pass& s) {
  s.OnOverrun(kNotEnoughData);
  s.Bits(1, FIELD(this_is_main_stream));
  s.Bits(7, FIELD(this_stream_id));
  if (this_is_main_stream) {
    s.Reserved(1);
    s.Bits(7, FIELD(num_auxiliary_streams));
    s.Reserved(1);
    s.List(FIELD(mae_groups), s.Count(7, FIELD(mae_num_groups), mae_groups), {.item = "mae_group"});
  }
  ReservedTail(s, FIELD(reserved_byte), 0xFF);
}

void MpegH3dAudioTextLabelDescriptor::DescriptionLanguage::Syntax(Pass& s) {
  s.Bits(24, FIELD(description_language));
  Labels(s, kGroupLabels, FIELD(num_group_descriptions), FIELD(group_descriptions));
  Labels(s, kSwitchGroupLabels, FIELD(num_switch_group_descriptions), FIELD(switch_group_descriptions));
  Labels(s, kPresetLabels, FIELD(num_group_preset_descriptions), FIELD(group_preset_descriptions));
}

void MpegH3dAudioTextLabelDescriptor::Syntax(Pass& s) {
  s.OnOverrun(kNotEnoughData);
  s.Bits(8, FIELD(_3d_audio_scene_info_id));
  s.Reserved(4);
  s.List(FIELD(description_languages), s.Count(4, FIELD(num_desc_languages), description_languages),
         {.item = "description_language"});
  ReservedTail(s, FIELD(reserved_byte), 0xFF);
}

}  // namespace bitstream
