#include "bitstream/mpeg2s/descriptors/mpeg_h_loudness_descriptor.h"

#include "bitstream/mpeg2s/descriptors/reserved_tail.h"

namespace bitstream {
namespace {

enum : uint8_t { kForGroupAlone = 1, kForGroup, kForPreset };

/// The group or preset that an entry is about, if any.
void Subject(Pass& s, auto& entry, bool group, bool preset) {
  if (group) {
    s.Reserved(1);
    s.Bits(7, FIELD(entry.mae_group_id));
  } else if (preset) {
    s.Reserved(3);
    s.Bits(5, FIELD(entry.mae_group_preset_id));
  }
}

}  // namespace

void MpegH3dAudioDrcLoudnessDescriptor::DrcInstruction::Syntax(Pass& s) {
  s.Reserved(6);
  s.Bits(2, FIELD(drc_instruction_type));
  Subject(s, *this, drc_instruction_type == kForGroup, drc_instruction_type == kForPreset);
  s.Reserved(2);
  s.Bits(6, FIELD(drc_set_id));
  s.Reserved(1);
  s.Bits(7, FIELD(downmix_id));
  s.Reserved(3);
  const Extent ids = s.Count(3, FIELD(additional_downmix_id_count), additional_downmix_ids);
  s.Bits(1, FIELD(limiter_peak_target_present));
  s.Bits(1, FIELD(drc_set_target_loudness_present));
  s.List(FIELD(additional_downmix_ids), ids, [&](uint8_t& id) {
    s.Reserved(1);
    s.Bits(7, "a", id);
  });
  s.Bits(16, FIELD(drc_set_effect));
  if (limiter_peak_target_present) s.Bits(8, FIELD(limiter_peak_target));
  if (drc_set_target_loudness_present) {
    s.Reserved(1);
    s.Bits(6, FIELD(drc_set_target_loudness_value_upper));
    s.Bits(1, FIELD(drc_set_target_loudness_value_lower_present));
    if (drc_set_target_loudness_value_lower_present) {
      s.Reserved(2);
      s.Bits(6, FIELD(drc_set_target_loudness_value_lower));
    }
  }
  s.Reserved(1);
  s.Bits(6, FIELD(depends_on_drc_set));
  if (depends_on_drc_set == 0) s.Bits(1, FIELD(no_independent_use));
  s.Align();
}

void MpegH3dAudioDrcLoudnessDescriptor::Measurement::Syntax(Pass& s) {
  s.Bits(4, FIELD(method_definition));
  s.Bits(8, FIELD(method_value));
  s.Bits(4, FIELD(measurement_system));
  s.Bits(2, FIELD(reliability));
}

void MpegH3dAudioDrcLoudnessDescriptor::LoudnessInfo::Syntax(Pass& s) {
  s.Bits(6, FIELD(drc_set_id));
  s.Bits(7, FIELD(downmix_id));
  s.Bits(1, FIELD(sample_peak_level_present));
  if (sample_peak_level_present == 1) s.Bits(12, FIELD(sample_peak_level));
  s.Bits(1, FIELD(true_peak_level_present));
  if (true_peak_level_present) {
    s.Bits(12, FIELD(true_peak_level));
    s.Bits(4, FIELD(measurement_system));
    s.Bits(2, FIELD(reliability));
  }
  s.List(FIELD(measurements), s.Count(4, FIELD(measurement_count), measurements), {.item = "measurement"});
}

void MpegH3dAudioDrcLoudnessDescriptor::LoudnessInfoEntry::Syntax(Pass& s) {
  s.Reserved(6);
  s.Bits(2, FIELD(loudness_info_type));
  Subject(s, *this, loudness_info_type == kForGroupAlone || loudness_info_type == kForGroup,
          loudness_info_type == kForPreset);
  const Pass::Region info = s.Length(8, FIELD(loudness_info_size));
  s.Nested(loudness_info);
  s.Align();
}

void MpegH3dAudioDrcLoudnessDescriptor::Downmix::Syntax(Pass& s) {
  s.Reserved(1);
  s.Bits(7, FIELD(downmix_id));
  s.Bits(2, FIELD(downmix_type));
  s.Bits(6, FIELD(cicp_speaker_layout_idx));
}

void MpegH3dAudioDrcLoudnessDescriptor::Syntax(Pass& s) {
  s.OnOverrun(kNotEnoughData);
  s.Reserved(7);
  s.Bits(1, FIELD(drc_loudness_info_present));
  if (drc_loudness_info_present) {
    s.Reserved(2);
    const Extent instructions = s.Count(6, FIELD(drc_instructions_uni_drc_count), drc_instructions);
    s.Reserved(2);
    const Extent loudnesses = s.Count(6, FIELD(loudness_info_count), drc_loudness_info_loop);
    s.Reserved(3);
    const Extent downmixes = s.Count(5, FIELD(downmix_id_count), drc_downmix_loop);
    s.List(FIELD(drc_instructions), instructions, {.item = "drc_instruction"});
    s.List("loudness info loop", drc_loudness_info_loop, loudnesses);
    s.List(FIELD(drc_downmix_loop), downmixes, {.item = "drc_downmix"});
  }
  ReservedTail(s, FIELD(reserved_byte), 0xFF);
}

}  // namespace bitstream
