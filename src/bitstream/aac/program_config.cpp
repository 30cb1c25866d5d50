/*
 * Codes a program config element and counts its channels on the way. The counts of each kind of
 * element come first and set how many entries the later lists have, so the order of the calls is
 * the order of the stream. The same code serves read, size and write passes.
 */
#include "bitstream/aac/program_config.h"

namespace bitstream {
namespace {

using PerElement = program_config_element::PerElement;

/// The front, side or back elements; returns their channels.
uint32_t ChannelElements(CodecPass& s, uint8_t count, PerElement& is_cpe, PerElement& tag_select) {
  uint32_t channels = 0;
  for (size_t i : s.Each(count, is_cpe)) {
    s.Bits(1, FIELD(is_cpe[i]));
    s.Bits(4, FIELD(tag_select[i]));
    channels += is_cpe[i] ? 2 : 1;
  }
  return channels;
}

// Each value is in the stream only behind its own flag; without it the field keeps what it held.
void Mixdown(CodecPass& s, program_config_element* h) {
  s.Bits(1, FIELD(h->mono_mixdown_present));
  if (h->mono_mixdown_present) s.Bits(4, FIELD(h->mono_mixdown_element_number));
  s.Bits(1, FIELD(h->stereo_mixdown_present));
  if (h->stereo_mixdown_present) s.Bits(4, FIELD(h->stereo_mixdown_element_number));
  s.Bits(1, FIELD(h->matrix_mixdown_idx_present));
  if (h->matrix_mixdown_idx_present) {
    s.Bits(2, FIELD(h->matrix_mixdown_idx));
    s.Bits(1, FIELD(h->pseudo_surround_enable));
  }
}

}  // namespace

void program_config_element_OP(CodecPass& s, program_config_element* h) {
  s.Bits(4, FIELD(h->element_instance_tag));
  s.Bits(2, FIELD(h->object_type));
  s.Bits(4, FIELD(h->sampling_frequency_index));
  s.Bits(4, FIELD(h->num_front_channel_elements));
  s.Bits(4, FIELD(h->num_side_channel_elements));
  s.Bits(4, FIELD(h->num_back_channel_elements));
  s.Bits(2, FIELD(h->num_lfe_channel_elements));
  s.Bits(3, FIELD(h->num_assoc_data_elements));
  s.Bits(4, FIELD(h->num_valid_cc_elements));
  Mixdown(s, h);

  // LFE elements carry one channel each and have no pair flag, so their count starts the sum. With
  // one LFE, a single and a pair in front, and a pair at the back, it is 1 + 3 + 2 = 6. Data and
  // coupling elements add nothing.
  uint32_t channels = h->num_lfe_channel_elements;
  channels += ChannelElements(s, h->num_front_channel_elements, h->front_element_is_cpe, h->front_element_tag_select);
  channels += ChannelElements(s, h->num_side_channel_elements, h->side_element_is_cpe, h->side_element_tag_select);
  channels += ChannelElements(s, h->num_back_channel_elements, h->back_element_is_cpe, h->back_element_tag_select);
  for (size_t i : s.Each(h->num_lfe_channel_elements, h->lfe_element_tag_select)) {
    s.Bits(4, FIELD(h->lfe_element_tag_select[i]));
  }
  for (size_t i : s.Each(h->num_assoc_data_elements, h->assoc_data_element_tag_select)) {
    s.Bits(4, FIELD(h->assoc_data_element_tag_select[i]));
  }
  for (size_t i : s.Each(h->num_valid_cc_elements, h->cc_element_is_ind_sw)) {
    s.Bits(1, FIELD(h->cc_element_is_ind_sw[i]));
    s.Bits(4, FIELD(h->valid_cc_element_tag_select[i]));
  }

  s.Align(0);
  s.Bits(8, FIELD(h->comment_field_bytes));
  // The length has 8 bits and so is at most 255, exactly the size of the array.
  s.Bytes(std::span(h->comment_field_data).first(h->comment_field_bytes));
  // Stored only when the whole pass succeeded, so a truncated element doesn't leave a count made
  // from part of its lists.
  if (s.ok()) h->channel_count = channels;
}

Result program_config_element_read(BitstreamContext& context, program_config_element* element) {
  *element = {};
  return program_config_element_OP_READ(context, element);
}

}  // namespace bitstream
