// The parameters of the HEVC hypothetical reference decoder (H.265 E.2.2, E.2.3).
#pragma once

#include <array>
#include <cstdint>

#include "bitstream/hevc/syntax.h"

namespace bitstream {

/// A value for each delivery schedule.
template <class T>
using HevcPerSchedule = std::array<T, 32>;

struct hevc_sub_layer_hrd {
  HevcPerSchedule<uint32_t> bit_rate_value_minus1{};
  HevcPerSchedule<uint32_t> cpb_size_value_minus1{};
  HevcPerSchedule<uint32_t> cpb_size_du_value_minus1{};
  HevcPerSchedule<uint32_t> bit_rate_du_value_minus1{};
  HevcPerSchedule<uint8_t> cbr_flag{};
};

/// What holds for all sub-layers.
struct hevc_hrd_common {
  uint8_t nal_hrd_parameters_present_flag{};
  uint8_t vcl_hrd_parameters_present_flag{};
  uint8_t sub_pic_hrd_params_present_flag{};
  uint8_t tick_divisor_minus2{};
  uint8_t du_cpb_removal_delay_increment_length_minus1{};
  uint8_t sub_pic_cpb_params_in_pic_timing_sei_flag{};
  uint8_t dpb_output_delay_du_length_minus1{};
  uint8_t bit_rate_scale{};
  uint8_t cpb_size_scale{};
  uint8_t cpb_size_du_scale{};
  uint8_t initial_cpb_removal_delay_length_minus1{};
  uint8_t au_cpb_removal_delay_length_minus1{};
  uint8_t dpb_output_delay_length_minus1{};

  bool HasSchedules() const { return nal_hrd_parameters_present_flag || vcl_hrd_parameters_present_flag; }
};

struct hevc_hrd : hevc_hrd_common {
  HevcPerSubLayer<uint8_t> fixed_pic_rate_general_flag{};
  HevcPerSubLayer<uint8_t> fixed_pic_rate_within_cvs_flag{};
  HevcPerSubLayer<uint32_t> elemental_duration_in_tc_minus1{};
  HevcPerSubLayer<uint8_t> low_delay_hrd_flag{};
  HevcPerSubLayer<uint32_t> cpb_cnt_minus1{};
  HevcPerSubLayer<hevc_sub_layer_hrd> nal_sub_layer_hrd{};
  HevcPerSubLayer<hevc_sub_layer_hrd> vcl_sub_layer_hrd{};
};

/// The counts here and below are taken as signed: one below 0 gives no schedule or sub-layer.
void sub_layer_hrd_parameters_OP(CodecPass& s, hevc_sub_layer_hrd* hrd, uint32_t cpb_cnt_minus1,
                                 bool sub_pic_hrd_params_present_flag);
CODEC_OPERATIONS(sub_layer_hrd_parameters, kHevcSyntax);

/// Without `commonInfPresentFlag`, the common fields that the record holds steer the rest.
void hevc_hrd_parameters_OP(CodecPass& s, hevc_hrd* hrd, bool commonInfPresentFlag, uint32_t maxNumSubLayersMinus1);
CODEC_OPERATIONS(hevc_hrd_parameters, kHevcSyntax);

}  // namespace bitstream
