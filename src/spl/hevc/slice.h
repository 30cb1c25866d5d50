// The HEVC slice segment header, up to the picture order count (ITU-T H.265, 7.3.6.1).
// Twin of bitstream/hevc/slice_header.h: that one has the whole syntax to print and write, this one what the
// demultiplexer needs.
#pragma once

#include <cstdint>
#include <optional>

#include "spl/hevc/nal_unit.h"
#include "spl/hevc/pps.h"
#include "spl/hevc/sps.h"
#include "spl/hevc/vps.h"

namespace SPL_HEVC {

enum SliceType : uint8_t { kSliceB, kSliceP, kSliceI };

struct HEVCHdrSlice : HEVCNalUnit {
  /// Reads up to slice_pic_parameter_set_id, which names the parameter sets and must be in range.
  bool ParseStart(const uint8_t* data, uint32_t size);
  /// A dependent segment keeps the type, output flag and order count of the segment read before it.
  /// `vps`, if given, is the SPS's: its clock stands in for a VUI without one.
  bool Parse(const uint8_t* data, uint32_t size, const HEVCHdrSPS& sps, const HEVCHdrPPS& pps,
             const HEVCHdrVPS* vps = nullptr);

  bool IsIntra() const { return IsIRAP(nal_unit_type) || slice_type == kSliceI; }

  uint8_t first_slice_segment_in_pic_flag = 0;
  uint32_t slice_pic_parameter_set_id = 0;
  uint8_t dependent_slice_segment_flag = 0;
  uint32_t slice_segment_address = 0;
  uint8_t slice_type = 0;
  uint8_t pic_output_flag = 0;
  uint32_t slice_pic_order_cnt_lsb = 0;
  uint32_t log2_max_pic_order_cnt_lsb = 0;  ///< From the SPS.
  uint32_t frame_duration = 0;              ///< A clock tick of the SPS, or else of the VPS, in 100 ns.

 private:
  /// A reader behind slice_pic_parameter_set_id; none for a unit that is no slice.
  std::optional<SPL::BitstreamReader> ParseOpening(const uint8_t* data, uint32_t size);
};

}  // namespace SPL_HEVC
