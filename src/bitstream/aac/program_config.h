// The AAC program config element (ISO/IEC 14496-3, 4.4.1.1): the channels of a stream whose configuration is 0.
// Twin of spl/aac/program_config.h: that one reads what the demultiplexer needs, this one the whole syntax to print and
// write.
#pragma once

#include <array>
#include <cstdint>

#include "bitstream/aac/syntax.h"

namespace bitstream {

struct program_config_element {
  using PerElement = std::array<uint8_t, 16>;

  uint8_t element_instance_tag{};
  uint8_t object_type{};
  uint8_t sampling_frequency_index{};
  uint8_t num_front_channel_elements{};
  uint8_t num_side_channel_elements{};
  uint8_t num_back_channel_elements{};
  uint8_t num_lfe_channel_elements{};
  uint8_t num_assoc_data_elements{};
  uint8_t num_valid_cc_elements{};
  uint8_t mono_mixdown_present{};
  uint8_t mono_mixdown_element_number{};
  uint8_t stereo_mixdown_present{};
  uint8_t stereo_mixdown_element_number{};
  uint8_t matrix_mixdown_idx_present{};
  uint8_t matrix_mixdown_idx{};
  uint8_t pseudo_surround_enable{};
  PerElement front_element_is_cpe{};
  PerElement front_element_tag_select{};
  PerElement side_element_is_cpe{};
  PerElement side_element_tag_select{};
  PerElement back_element_is_cpe{};
  PerElement back_element_tag_select{};
  std::array<uint8_t, 4> lfe_element_tag_select{};
  std::array<uint8_t, 8> assoc_data_element_tag_select{};
  PerElement cc_element_is_ind_sw{};
  PerElement valid_cc_element_tag_select{};
  uint8_t comment_field_bytes{};
  std::array<uint8_t, 255> comment_field_data{};

  uint32_t channel_count{};  ///< Set by each pass.
};

/// Without the id_syn_ele before it. The comment is aligned to the bytes of the context.
void program_config_element_OP(CodecPass& s, program_config_element* h);
CODEC_OPERATIONS(program_config_element, kAacSyntax);

/// Clears the record first.
Result program_config_element_read(BitstreamContext& context, program_config_element* element);
inline constexpr auto program_config_element_size = program_config_element_OP_SIZE;
inline constexpr auto program_config_element_write = program_config_element_OP_WRITE;

}  // namespace bitstream
