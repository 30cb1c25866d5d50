// The first message of an HEVC SEI NAL unit (ITU-T H.265, Annex D).
// Twin of bitstream/hevc/sei.h: that one has the whole syntax to print and write, this one what the demultiplexer
// needs.
#pragma once

#include <array>
#include <cstdint>

#include "spl/frame/bit_reader.h"
#include "spl/hevc/nal_unit.h"
#include "spl/hevc/sps.h"

namespace SPL_HEVC {

enum SeiPayloadType : int32_t {
  kSeiNone = -1,
  kSeiBufferingPeriod = 0,
  kSeiPicTiming = 1,
  kSeiUserDataUnregistered = 5,
  kSeiRecoveryPoint = 6,
};

struct HEVCBufferingPeriod {
  struct Schedule {
    uint32_t initial_cpb_removal_delay = 0;
    uint32_t initial_cpb_removal_offset = 0;
    uint32_t initial_alt_cpb_removal_delay = 0;
    uint32_t initial_alt_cpb_removal_offset = 0;
  };
  using Schedules = std::array<Schedule, HEVCHrdParameters::kMaxSchedules>;

  void Read(SPL::BitstreamReader& reader, const HEVCHrdParameters& hrd);

  uint32_t bp_seq_parameter_set_id = 0;
  uint8_t irap_cpb_params_present_flag = 0;
  uint32_t cpb_delay_offset = 0;
  uint32_t dpb_delay_offset = 0;
  uint8_t concatenation_flag = 0;
  uint32_t au_cpb_removal_delay_delta_minus1 = 0;
  uint8_t cpb_cnt_minus1 = 0;  ///< The SPS's, for the lowest sub-layer.
  Schedules nal{};
  Schedules vcl{};
  uint8_t use_alt_cpb_params_flag = 0;  ///< Never read: no payload extension is recognised.
};

struct HEVCPicTiming {
  void Read(SPL::BitstreamReader& reader, const HEVCHdrSPS& sps);

  bool frame_field_info_present = false;
  uint8_t pic_struct = 0;
  uint8_t source_scan_type = 0;
  uint8_t duplicate_flag = 0;

  bool cpb_dpb_delays_present = false;
  uint32_t au_cpb_removal_delay_minus1 = 0;
  uint32_t pic_dpb_output_delay = 0;

  bool sub_pic_hrd_params_present = false;
  uint32_t pic_dpb_output_du_delay = 0;

  bool sub_pic_cpb_params_present = false;
  uint32_t num_decoding_units_minus1 = 0;
  uint8_t du_common_cpb_removal_delay_flag = 0;
  uint32_t du_common_cpb_removal_delay_increment_minus1 = 0;
};

/// Only the record that `payload_type` names is filled, and only by a prefix SEI.
class HEVCHdrSEI : public HEVCNalUnit {
 public:
  /// Succeeds for every SEI NAL unit, whatever it holds. `sps` gives the field widths.
  bool Parse(const uint8_t* data, uint32_t size, const HEVCHdrSPS& sps);

  int32_t payload_type = kSeiNone;
  HEVCBufferingPeriod buffering_period;
  HEVCPicTiming pic_timing;
  int32_t recovery_poc_cnt = 0;
  uint8_t exact_match_flag = 0;
  uint8_t broken_link_flag = 0;
  int64_t user_data_value = 0;  ///< The signed 48 bits behind the UUID, if at least 8 bytes follow that.

 private:
  void DecodePayload(SPL::BitstreamReader& reader, const HEVCHdrSPS& sps);
};

}  // namespace SPL_HEVC
