// The opening of the HEVC picture parameter set, which is all that slice headers are read with here.
// Twin of bitstream/hevc/pps.h: that one has the whole syntax to print and write, this one what the demultiplexer
// needs.
#pragma once

#include <cstdint>

#include "spl/hevc/nal_unit.h"
#include "spl/hevc/sps.h"

namespace SPL_HEVC {

struct HEVCHdrPPS : HEVCNalUnit {
  static constexpr uint32_t kMaxId = 63;

  /// Does not test the range of either id.
  bool Parse(const uint8_t* data, uint32_t size);

  uint32_t GetId() const { return pps_pic_parameter_set_id; }
  bool HasIdInRange() const { return GetId() <= kMaxId && pps_seq_parameter_set_id <= HEVCHdrSPS::kMaxId; }

  uint32_t pps_pic_parameter_set_id = 0;
  uint32_t pps_seq_parameter_set_id = 0;
  uint8_t dependent_slice_segments_enabled_flag = 0;
  uint8_t output_flag_present_flag = 0;
  uint8_t num_extra_slice_header_bits = 0;
  uint8_t sign_data_hiding_enabled_flag = 0;
  uint8_t cabac_init_present_flag = 0;
};

}  // namespace SPL_HEVC
