/*
 * Codes the SEI payloads whose syntax is specific to AVC. Each operation walks its fields once in
 * bitstream order, and the pass it is given decides what happens to them, so conditions may only
 * test fields already coded. Field widths and the presence of whole groups come from a sequence
 * parameter set: a buffering period finds it by its own id, while picture timing is handed the
 * active one.
 */
#include "bitstream/avc/sei_payloads.h"

namespace bitstream {
namespace {

/// By pic_struct (Table D-1).
constexpr uint8_t kNumClockTs[] = {1, 1, 1, 2, 2, 3, 3, 2, 3};

void ClockTimestamp(CodecPass& s, unsigned time_offset_length, avc_clock_timestamp* time) {
  s.Bits(2, FIELD(time->ct_type));
  s.Bits(1, FIELD(time->nuit_field_based_flag));
  s.Bits(5, FIELD(time->counting_type));
  s.Bits(1, FIELD(time->full_timestamp_flag));
  s.Bits(1, FIELD(time->discontinuity_flag));
  s.Bits(1, FIELD(time->cnt_dropped_flag));
  s.Bits(8, FIELD(time->n_frames));
  // A full timestamp has all three values; otherwise each is announced, and only if the one before was there.
  bool present = true;
  // Returns whether the value that follows is coded. With full_timestamp_flag set, no flag bits
  // are coded and all three values follow, 6 + 6 + 5 bits. Otherwise seconds_flag 1 and
  // minutes_flag 0 clear `present`, so hours_flag is not coded either.
  const auto announced = [&](const char* name, uint8_t& flag) {
    if (present && !time->full_timestamp_flag) {
      s.Bits(1, name, flag);
      present = flag;
    }
    return present;
  };
  if (announced(FIELD(time->seconds_flag))) s.Bits(6, FIELD(time->seconds_value));
  if (announced(FIELD(time->minutes_flag))) s.Bits(6, FIELD(time->minutes_value));
  if (announced(FIELD(time->hours_flag))) s.Bits(5, FIELD(time->hours_value));
  if (time_offset_length > 0) s.Bits(time_offset_length, FIELD(time->time_offset));
}

}  // namespace

void buffering_period_OP(CodecPass& s, const AvcSpsArray& sps_array, avc_buffering_period* bp) {
  s.Ue(FIELD(bp->seq_parameter_set_id));
  SYNTAX_REQUIRE(s, bp->seq_parameter_set_id, <, AVC_SEQ_PARAMETER_SET_COUNT);
  const avc_sps* sps = FindParameterSet(sps_array, bp->seq_parameter_set_id);
  SYNTAX_REQUIRE_THAT(s, sps != nullptr, kBadData, "(uintptr_t)(sps)(%llu) != 0(%llu)", 0ULL, 0ULL);
  if (!s.Ensure(sps != nullptr)) return;
  SYNTAX_REQUIRE(s, sps->vui_parameters_present_flag, ==, true);
  // NAL delays come before VCL delays in the bitstream. Either HRD may be absent, and then its
  // entries are skipped and left as they were.
  for (const AvcHrdKind kind : {kAvcNalHrd, kAvcVclHrd}) {
    const avc_hrd* hrd = sps->vui_parameters.Hrd(kind);
    if (!hrd) continue;
    const unsigned bits = hrd->initial_cpb_removal_delay_length_minus1 + 1;
    for (size_t i : s.Each(hrd->cpb_cnt_minus1 + 1, bp->initial_cpb_removal_delay[kind])) {
      s.Bits(bits, FIELD(bp->initial_cpb_removal_delay[kind][i]));
      s.Bits(bits, FIELD(bp->initial_cpb_removal_delay_offset[kind][i]));
    }
  }
}

void pic_timing_OP(CodecPass& s, const avc_sps* sps, avc_pic_timing* pic_timing) {
  // The width of time_offset when no HRD is there to give one. A length of 0 from an HRD is
  // different: it means that the field is not coded.
  constexpr unsigned kInferredTimeOffsetLength = 24;
  if (!s.Ensure(sps != nullptr)) return;
  const avc_hrd* hrd = sps->vui_parameters.FirstHrd();
  pic_timing->CpbDpbDelaysPresentFlag = hrd != nullptr;
  if (hrd) {
    s.Bits(hrd->cpb_removal_delay_length_minus1 + 1, FIELD(pic_timing->cpb_removal_delay));
    s.Bits(hrd->dpb_output_delay_length_minus1 + 1, FIELD(pic_timing->dpb_output_delay));
  }
  pic_timing->pic_struct_present_flag = sps->vui_parameters.pic_struct_present_flag;
  if (!pic_timing->pic_struct_present_flag) return;
  s.Bits(4, FIELD(pic_timing->pic_struct));
  SYNTAX_REQUIRE(s, pic_timing->pic_struct, <, 9);
  if (!s.Ensure(pic_timing->pic_struct < std::size(kNumClockTs))) return;
  // pic_struct gives the number of slots, not of timestamps: 5 gives three slots, and each one
  // whose flag is 0 holds nothing more.
  for (size_t i : s.Each(kNumClockTs[pic_timing->pic_struct], pic_timing->clock_timestamp)) {
    s.Bits(1, FIELD(pic_timing->clock_timestamp_flag[i]));
    if (pic_timing->clock_timestamp_flag[i]) {
      ClockTimestamp(s, hrd ? hrd->time_offset_length : kInferredTimeOffsetLength, &pic_timing->clock_timestamp[i]);
    }
  }
}

void user_data_registered_itu_t_t35_OP(CodecPass& s, avc_user_data_registered_itu_t_t35* data, uint32_t payloadSize) {
  constexpr uint8_t kExtendedCountryCode = 0xFF;
  s.Bits(8, FIELD(data->itu_t_t35_country_code));
  const bool extended = data->itu_t_t35_country_code == kExtendedCountryCode;
  if (extended) s.Bits(8, FIELD(data->itu_t_t35_country_code_extension_byte));
  // The country code counts towards payloadSize. A payload of 10 bytes leaves 9 for the data, or 8
  // when the code is 0xFF and an extension byte follows it.
  const uint32_t code_size = extended ? 2 : 1;
  if (s.reading()) s.Ensure(payloadSize >= code_size);
  s.Bytes(payloadSize - code_size, data->itu_t_t35_payload_byte);
}

void recovery_point_OP(CodecPass& s, avc_recovery_point* point) {
  s.Ue(FIELD(point->recovery_frame_cnt));
  s.Bits(1, FIELD(point->exact_match_flag));
  s.Bits(1, FIELD(point->broken_link_flag));
  s.Bits(2, FIELD(point->changing_slice_group_idc));
}

}  // namespace bitstream
