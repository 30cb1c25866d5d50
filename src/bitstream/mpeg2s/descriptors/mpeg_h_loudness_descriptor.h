// The dynamic range control, loudness and downmixes of MPEG-H 3D audio.
#pragma once

#include "bitstream/mpeg2s/descriptors/descriptor.h"

namespace bitstream {

struct MpegH3dAudioDrcLoudnessDescriptor
    : DescriptorOf<MpegH3dAudioDrcLoudnessDescriptor, TAG_MPEG_H_3dAudio_drc_loudness_descriptor, ExtensionDescriptor> {
  struct DrcInstruction {
    uint8_t drc_instruction_type{};
    uint8_t mae_group_id{};
    uint8_t mae_group_preset_id{};
    uint8_t drc_set_id{};
    uint8_t downmix_id{};
    uint8_t additional_downmix_id_count{};
    uint8_t limiter_peak_target_present{};
    uint8_t drc_set_target_loudness_present{};
    std::vector<uint8_t> additional_downmix_ids;
    uint16_t drc_set_effect{};
    uint8_t limiter_peak_target{};
    uint8_t drc_set_target_loudness_value_upper{};
    uint8_t drc_set_target_loudness_value_lower_present{};
    uint8_t drc_set_target_loudness_value_lower{};
    uint8_t depends_on_drc_set{};
    uint8_t no_independent_use{};
    void Syntax(Pass& s);
    bool operator==(const DrcInstruction&) const = default;
  };

  struct Measurement {
    uint8_t method_definition{};
    uint8_t method_value{};
    uint8_t measurement_system{};
    uint8_t reliability{};
    void Syntax(Pass& s);
    bool operator==(const Measurement&) const = default;
  };

  struct LoudnessInfo {
    uint8_t drc_set_id{};
    uint8_t downmix_id{};
    uint8_t sample_peak_level_present{};
    uint16_t sample_peak_level{};
    uint8_t true_peak_level_present{};
    uint16_t true_peak_level{};
    uint8_t measurement_system{};
    uint8_t reliability{};
    uint8_t measurement_count{};
    std::vector<Measurement> measurements;
    void Syntax(Pass& s);
    bool operator==(const LoudnessInfo&) const = default;
  };

  struct LoudnessInfoEntry {
    uint8_t loudness_info_type{};
    uint8_t mae_group_id{};
    uint8_t mae_group_preset_id{};
    uint8_t loudness_info_size{};
    LoudnessInfo loudness_info;
    void Syntax(Pass& s);
    bool operator==(const LoudnessInfoEntry&) const = default;
  };

  struct Downmix {
    uint8_t downmix_id{};
    uint8_t downmix_type{};
    uint8_t cicp_speaker_layout_idx{};
    void Syntax(Pass& s);
    bool operator==(const Downmix&) const = default;
  };

  uint8_t drc_loudness_info_present{};
  uint8_t drc_instructions_uni_drc_count{};
  uint8_t loudness_info_count{};
  uint8_t downmix_id_count{};
  std::vector<DrcInstruction> drc_instructions;
  std::vector<LoudnessInfoEntry> drc_loudness_info_loop;
  std::vector<Downmix> drc_downmix_loop;
  std::vector<uint8_t> reserved_byte;  ///< Only their number is kept.

  void Syntax(Pass& s) override;
  bool operator==(const MpegH3dAudioDrcLoudnessDescriptor&) const = default;
};

}  // namespace bitstream
