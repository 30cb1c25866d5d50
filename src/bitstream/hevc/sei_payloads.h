// The HEVC SEI payloads that are parsed (H.265 D.2).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bitstream/common/log_sources.h"
#include "bitstream/common/sei_payloads.h"
#include "bitstream/hevc/sps.h"
#include "bitstream/hevc/vps.h"

namespace bitstream {

inline constexpr CodecSyntax kHevcSeiSyntax{log_sources::kHevcSeiPayload, true};

/// The schedules are those of the lowest sub-layer.
struct hevc_buffering_period {
  uint32_t bp_seq_parameter_set_id{};
  uint8_t irap_cpb_params_present_flag{};
  uint32_t cpb_delay_offset{};
  uint32_t dpb_delay_offset{};
  uint8_t concatenation_flag{};
  uint32_t au_cpb_removal_delay_delta_minus1{};
  HevcPerSchedule<uint32_t> nal_initial_cpb_removal_delay{};
  HevcPerSchedule<uint32_t> nal_initial_cpb_removal_offset{};
  HevcPerSchedule<uint32_t> nal_initial_alt_cpb_removal_delay{};
  HevcPerSchedule<uint32_t> nal_initial_alt_cpb_removal_offset{};
  HevcPerSchedule<uint32_t> vcl_initial_cpb_removal_delay{};
  HevcPerSchedule<uint32_t> vcl_initial_cpb_removal_offset{};
  HevcPerSchedule<uint32_t> vcl_initial_alt_cpb_removal_delay{};
  HevcPerSchedule<uint32_t> vcl_initial_alt_cpb_removal_offset{};
  uint8_t use_alt_cpb_params_flag{};
  uint8_t use_alt_cpb_params_flag_present{};  ///< Not coded: a read sets it when the payload goes on.
};

struct hevc_pic_timing {
  uint8_t pic_struct{};
  uint8_t source_scan_type{};
  uint8_t duplicate_flag{};
  uint32_t au_cpb_removal_delay_minus1{};
  uint32_t pic_dpb_output_delay{};
  uint32_t pic_dpb_output_du_delay{};
  uint32_t num_decoding_units_minus1{};
  uint8_t du_common_cpb_removal_delay_flag{};
  uint32_t du_common_cpb_removal_delay_increment_minus1{};
  std::vector<uint32_t> num_nalus_in_du_minus1;
  std::vector<uint32_t> du_cpb_removal_delay_increment_minus1;  ///< The last one is never coded.
  uint8_t pic_struct_present{};  ///< Each pass takes this and the next from the sequence parameter set.
  uint8_t cpb_dpb_delays_present{};
};

struct hevc_active_parameter_sets {
  uint8_t active_video_parameter_set_id{};
  uint8_t self_contained_cvs_flag{};
  uint8_t no_parameter_set_update_flag{};
  uint32_t num_sps_ids_minus1{};
  std::array<uint32_t, HEVC_SEQ_PARAMETER_SET_COUNT> active_seq_parameter_set_id{};
  std::array<uint32_t, 63> layer_sps_idx{};
};

struct hevc_alternative_transfer_characteristics {
  uint8_t preferred_transfer_characteristics{};
};

enum HevcHashType : uint8_t { kHevcHashMd5, kHevcHashCrc, kHevcHashChecksum };

/// By colour component, in the array that `hash_type` names.
struct hevc_decoded_picture_hash {
  uint8_t hash_type{};
  std::array<std::array<uint8_t, 16>, 3> picture_md5{};
  std::array<uint16_t, 3> picture_crc{};
  std::array<uint32_t, 3> picture_checksum{};
};

using hevc_user_data_unregistered = sei_user_data_unregistered;
using hevc_mastering_display_colour_volume = sei_mastering_display_colour_volume;
using hevc_content_light_level_info = sei_content_light_level_info;

/// Whether anything lies between the reader and the last 1 bit of the payload that its context ends with; `bits`
/// receives how much.
bool payload_extension_present(BitstreamContext context, uint64_t* bits = nullptr);

/// Defines the three operations of a payload, and name_raw_OP_SIZE and name_raw_OP_WRITE without emulation prevention.
#define HEVC_SEI_OPERATIONS(name)                                                                           \
  inline constexpr CodecOperation name##_raw_OP_SIZE(name##_OP, CodecPass::Mode::kMeasure, kHevcRawSyntax); \
  inline constexpr CodecOperation name##_raw_OP_WRITE(name##_OP, CodecPass::Mode::kWrite, kHevcRawSyntax);  \
  CODEC_OPERATIONS(name, kHevcSeiSyntax)

// In every pass, a parameter set that the payload needs and that is not there fails it with `kBadData`.

void hevc_buffering_period_OP(CodecPass& s, const HevcSpsArray& sps_array, hevc_buffering_period* p);
HEVC_SEI_OPERATIONS(hevc_buffering_period);

void hevc_pic_timing_OP(CodecPass& s, const hevc_sps* sps, hevc_pic_timing* p);
HEVC_SEI_OPERATIONS(hevc_pic_timing);

void active_parameter_sets_OP(CodecPass& s, const HevcVpsArray& vps_array, hevc_active_parameter_sets* p);
HEVC_SEI_OPERATIONS(active_parameter_sets);
inline constexpr auto& hevc_active_parameter_sets_raw_OP_SIZE = active_parameter_sets_raw_OP_SIZE;

/// `kNotImplemented` for an unknown type of hash.
void pic_hash_OP(CodecPass& s, const hevc_sps* sps, hevc_decoded_picture_hash* p);
HEVC_SEI_OPERATIONS(pic_hash);

inline constexpr auto hevc_user_data_unregistered_OP = &user_data_unregistered_OP;
HEVC_SEI_OPERATIONS(hevc_user_data_unregistered);

inline constexpr auto hevc_mastering_display_colour_volume_OP = &mastering_display_colour_volume_OP;
HEVC_SEI_OPERATIONS(hevc_mastering_display_colour_volume);

inline constexpr auto hevc_content_light_level_info_OP = &content_light_level_info_OP;
HEVC_SEI_OPERATIONS(hevc_content_light_level_info);

}  // namespace bitstream
