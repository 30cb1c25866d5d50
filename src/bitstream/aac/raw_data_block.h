// The beginning of an AAC raw data block (ISO/IEC 14496-3, 4.4.2): all that comes before any spectral data.
#pragma once

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "bitstream/aac/program_config.h"

namespace bitstream {

inline constexpr uint8_t kAacEightShortSequence = 2;

struct ltp_data {
  uint8_t ltp_lag_update{};
  uint16_t ltp_prev_lag{};
  uint16_t ltp_lag{};
  uint8_t ltp_coef{};
  std::array<uint8_t, 40> ltp_long_used{};
};

struct ics_info {
  uint8_t window_sequence{};
  uint8_t window_shape{};
  uint8_t max_sfb{};
  uint8_t scale_factor_grouping{};
  uint8_t predictor_data_present{};
  uint8_t predictor_reset{};
  uint8_t predictor_reset_group_number{};
  std::array<uint8_t, 41> prediction_used{};
  std::array<uint8_t, 2> ltp_data_present{};  ///< The second is of a pair's other channel under a common window.
  std::array<ltp_data, 2> ltp{};
  uint32_t long_max_sfb{};  ///< `max_sfb`, for long windows only.
};

struct single_channel_element {
  uint32_t element_instance_tag{};
  uint32_t global_gain{};
  ics_info ics;
};

struct raw_data_block_element {
  uint32_t id_syn_ele{};  ///< An `AacElementId`.
  std::variant<std::monostate, single_channel_element, program_config_element> payload;
};

struct raw_data_block {
  std::vector<raw_data_block_element> elements;
  size_t count{};  ///< The elements in use. Reads append; the caller lowers it to have records reused.

  // Set by the caller.
  uint32_t audioObjectType{};
  uint32_t samplingFrequencyIndex{};
};

/// Succeeds at an END element. Ends with `kNotImplemented` behind the ics_info of a single channel element, and behind
/// the identifier of any element other than these and a program config element.
Result raw_data_block_OP_READ(BitstreamContext& context, raw_data_block* block);

/// Takes one more record into use, which may move the others. Null when memory runs out.
raw_data_block_element* raw_data_block_next_element(raw_data_block* block);

/// Gives the element the cleared payload that its identifier calls for.
Result raw_data_block_element_alloc(raw_data_block_element* element);
void raw_data_block_element_free(raw_data_block_element* element);

void ics_info_OP(CodecPass& s, const raw_data_block* block, ics_info* h, bool common_window);
inline constexpr CodecOperation ics_info_OP_READ(ics_info_OP, CodecPass::Mode::kRead, kAacSyntax);

void ltp_data_OP(CodecPass& s, const raw_data_block* block, ltp_data* h, uint8_t max_sfb, uint8_t window_sequence);
inline constexpr CodecOperation ltp_data_OP_READ(ltp_data_OP, CodecPass::Mode::kRead, kAacSyntax);

}  // namespace bitstream
