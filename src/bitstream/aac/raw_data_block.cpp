/*
 * Reads a raw data block element by element until the end element. `raw_data_block_next_element`
 * supplies a record, the element's id decides which payload it holds, and the payload's type
 * decides which syntax is read. Program configs are read whole; a single channel element is read
 * through its `ics_info` and then refused, like other kinds of element.
 */
#include "bitstream/aac/raw_data_block.h"

namespace bitstream {
namespace {

/// PRED_SFB_MAX.
uint8_t PredictedBands(uint32_t samplingFrequencyIndex) {
  constexpr uint8_t kBands[] = {33, 33, 38, 40, 40, 40, 41, 41, 37, 37, 37, 34};
  // An index beyond the table gives 0, so no prediction flags are read for it.
  return samplingFrequencyIndex < std::size(kBands) ? kBands[samplingFrequencyIndex] : 0;
}

void MainPrediction(CodecPass& s, const raw_data_block* block, ics_info* h) {
  s.Bits(1, FIELD(h->predictor_reset));
  if (h->predictor_reset) s.Bits(5, FIELD(h->predictor_reset_group_number));
  // The smaller limit counts: with `max_sfb` 45 and index 4, whose entry is 40, there are 40
  // flags.
  for (size_t sfb : s.Each(std::min(h->max_sfb, PredictedBands(block->samplingFrequencyIndex)), h->prediction_used)) {
    s.Bits(1, FIELD(h->prediction_used[sfb]));
  }
}

void Element(CodecPass& s, const raw_data_block* block, raw_data_block_element* e) {
  s.Bits(kAacElementIdBits, FIELD(e->id_syn_ele));
  if (!s.ok()) return;
  // The payload must be set up after the id is known and before the `get_if` calls, which choose
  // by the type it holds. The end element keeps an empty payload and matches neither.
  s.Fail(raw_data_block_element_alloc(e));
  if (auto* channel = std::get_if<single_channel_element>(&e->payload)) {
    s.Bits(4, FIELD(channel->element_instance_tag));
    s.Bits(8, FIELD(channel->global_gain));
    ics_info_OP(s, block, &channel->ics, false);
  } else if (auto* pce = std::get_if<program_config_element>(&e->payload)) {
    program_config_element_OP(s, pce);
  }
  s.Ensure(e->id_syn_ele == kAacIdPce || e->id_syn_ele == kAacIdEnd, kNotImplemented);
}

}  // namespace

void ltp_data_OP(CodecPass& s, const raw_data_block* block, ltp_data* h, uint8_t max_sfb, uint8_t window_sequence) {
  const bool low_delay = block->audioObjectType == kAacErLd;
  if (low_delay) {
    s.Bits(1, FIELD(h->ltp_lag_update));
    if (h->ltp_lag_update) s.Bits(10, "ltp_lag", h->ltp_prev_lag);
    // In low delay the lag is sent only when it changes, and otherwise the previous one is
    // repeated. `h` must therefore live on from frame to frame.
    h->ltp_lag = h->ltp_prev_lag;
  } else {
    s.Bits(11, FIELD(h->ltp_lag));
  }
  s.Bits(3, FIELD(h->ltp_coef));
  if (!low_delay && window_sequence == kAacEightShortSequence) return;
  for (size_t sfb : s.Each(std::min<size_t>(max_sfb, h->ltp_long_used.size()), h->ltp_long_used)) {
    s.Bits(1, FIELD(h->ltp_long_used[sfb]));
  }
}

void ics_info_OP(CodecPass& s, const raw_data_block* block, ics_info* h, bool common_window) {
  s.Reserved(1, 0);
  s.Bits(2, FIELD(h->window_sequence));
  s.Bits(1, FIELD(h->window_shape));
  // Short windows have a 4-bit `max_sfb` and a grouping field but no prediction data.
  // `long_max_sfb` is left as it was.
  if (h->window_sequence == kAacEightShortSequence) {
    s.Bits(4, FIELD(h->max_sfb));
    s.Bits(7, FIELD(h->scale_factor_grouping));
    return;
  }
  s.Bits(6, FIELD(h->max_sfb));
  h->long_max_sfb = h->max_sfb;
  s.Bits(1, FIELD(h->predictor_data_present));
  if (!h->predictor_data_present) return;
  if (block->audioObjectType == kAacMain) return MainPrediction(s, block, h);
  // A common window serves two channels, so a second set of LTP data may follow the first.
  for (size_t i : s.Each(common_window ? 2 : 1, h->ltp)) {
    s.Bits(1, FIELD(h->ltp_data_present[i]));
    if (h->ltp_data_present[i]) ltp_data_OP(s, block, &h->ltp[i], h->max_sfb, h->window_sequence);
  }
}

Result raw_data_block_OP_READ(BitstreamContext& context, raw_data_block* block) {
  CodecPass s(context, CodecPass::Mode::kRead, kAacSyntax);
  // `block->count` is not reset here, so new elements go behind those that the block already
  // counts.
  for (bool ended = false; !ended && s.ok();) {
    raw_data_block_element* e = raw_data_block_next_element(block);
    SYNTAX_REQUIRE_THAT(s, e != nullptr, kBadData, "(uintptr_t)(e)(%llu) != 0(%llu)", 0ULL, 0ULL);
    if (!e) break;
    Element(s, block, e);
    ended = e->id_syn_ele == kAacIdEnd;
  }
  s.Align(0);
  return s.result();
}

raw_data_block_element* raw_data_block_next_element(raw_data_block* block) try {
  // Grows only when no spare record is left, so records beyond `count` are used again. `count`
  // goes up after the resize, and a failed allocation leaves it unchanged.
  if (block->elements.size() <= block->count) block->elements.resize(block->count + 1);
  return &block->elements[block->count++];
} catch (const std::bad_alloc&) {
  return nullptr;
}

Result raw_data_block_element_alloc(raw_data_block_element* element) {
  // A reused record may still hold the payload of an earlier element. It is emptied first, so an
  // id without a payload type here ends up with none.
  raw_data_block_element_free(element);
  if (element->id_syn_ele == kAacIdSce) element->payload = single_channel_element{};
  if (element->id_syn_ele == kAacIdPce) element->payload = program_config_element{};
  return kOk;
}

void raw_data_block_element_free(raw_data_block_element* element) { element->payload = std::monostate{}; }

}  // namespace bitstream
