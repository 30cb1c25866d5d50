/*
 * Parses the first message of an SEI NAL unit. HEVCHdrSEI::Parse clears the whole object, reads
 * payload type and size, copies the payload of a prefix SEI into a local buffer, and lets
 * DecodePayload fill the record for that type. The records' Read methods rely on that clearing: a
 * field that the stream leaves out keeps its default. Which fields are present, and how wide they
 * are, follows from the HRD parameters of the SPS.
 */
#include "spl/hevc/sei.h"

#include <algorithm>
#include <limits>

#include "spl/h264/annex_b.h"

namespace SPL_HEVC {
namespace {

/// More than the longest payload that is decoded, a buffering period with all its schedules.
constexpr uint32_t kDecodedPayloadLimit = 1088;
// The width used when length_minus1 is 0; it equals a length_minus1 of 23.
constexpr uint32_t kInferredInitialDelayLength = 24;
constexpr int32_t kUuidSize = 16;

/// A payloadType or payloadSize: a run of 0xFF and a last byte, added up.
int32_t ReadSum(SPL::BitstreamReader& reader) {
  // The bytes FF FF 05 give 255 + 255 + 5 = 515. The sum has 64 bits so that a long run is capped
  // below rather than overflowing.
  int64_t sum = 0;
  for (uint32_t byte = 0xFF; byte == 0xFF; sum += byte) byte = reader.ReadBits(8);
  return static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
}

/// A length of 0 means that the SPS coded none; the field is then not read.
uint32_t ReadHrdField(SPL::BitstreamReader& reader, uint32_t length_minus1) {
  return length_minus1 != 0 ? reader.ReadBits(length_minus1 + 1) : 0;
}

}  // namespace

void HEVCBufferingPeriod::Read(SPL::BitstreamReader& reader, const HEVCHrdParameters& hrd) {
  // Such a count would run past the schedule arrays, so the record stays at its defaults.
  if (hrd.sub_layers[0].cpb_cnt_minus1 >= HEVCHrdParameters::kMaxSchedules) return;
  cpb_cnt_minus1 = hrd.sub_layers[0].cpb_cnt_minus1;

  bp_seq_parameter_set_id = reader.ReadUE();
  // With sub-picture parameters the flag is not coded and stays 0; the alternative delays are read
  // all the same, through the test in read_schedules.
  if (!hrd.sub_pic_hrd_params_present_flag) irap_cpb_params_present_flag = reader.ReadBit();
  if (irap_cpb_params_present_flag) {
    cpb_delay_offset = ReadHrdField(reader, hrd.au_cpb_removal_delay_length_minus1);
    dpb_delay_offset = ReadHrdField(reader, hrd.dpb_output_delay_length_minus1);
  }
  concatenation_flag = reader.ReadBit();
  au_cpb_removal_delay_delta_minus1 = ReadHrdField(reader, hrd.au_cpb_removal_delay_length_minus1);

  const uint32_t length_minus1 = hrd.initial_cpb_removal_delay_length_minus1;
  const uint32_t length = length_minus1 != 0 ? length_minus1 + 1 : kInferredInitialDelayLength;
  const auto read_schedules = [&](Schedules& schedules) {
    // With cpb_cnt_minus1 of 1 and a length of 24, this takes 2 * 48 = 96 bits, or 192 with the
    // alternative pairs.
    for (uint32_t i = 0; i <= cpb_cnt_minus1; ++i) {
      schedules[i].initial_cpb_removal_delay = reader.ReadBits(length);
      schedules[i].initial_cpb_removal_offset = reader.ReadBits(length);
      if (!hrd.sub_pic_hrd_params_present_flag && !irap_cpb_params_present_flag) continue;
      schedules[i].initial_alt_cpb_removal_delay = reader.ReadBits(length);
      schedules[i].initial_alt_cpb_removal_offset = reader.ReadBits(length);
    }
  };
  // The NAL schedules precede the VCL ones, and both lists have the same count.
  if (hrd.nal_hrd_parameters_present_flag) read_schedules(nal);
  if (hrd.vcl_hrd_parameters_present_flag) read_schedules(vcl);
}

void HEVCPicTiming::Read(SPL::BitstreamReader& reader, const HEVCHdrSPS& sps) {
  frame_field_info_present = sps.frame_field_info_present_flag;
  if (frame_field_info_present) {
    pic_struct = reader.ReadBits(4);
    source_scan_type = reader.ReadBits(2);
    duplicate_flag = reader.ReadBit();
  }

  const HEVCHrdParameters& hrd = sps.hrd;
  cpb_dpb_delays_present = hrd.nal_hrd_parameters_present_flag || hrd.vcl_hrd_parameters_present_flag;
  // Each group below is coded only if the one before it is. An early return leaves the later
  // present flags false, which tells an absent value from a coded 0.
  if (!cpb_dpb_delays_present) return;
  au_cpb_removal_delay_minus1 = ReadHrdField(reader, hrd.au_cpb_removal_delay_length_minus1);
  pic_dpb_output_delay = ReadHrdField(reader, hrd.dpb_output_delay_length_minus1);

  sub_pic_hrd_params_present = hrd.sub_pic_hrd_params_present_flag;
  if (!sub_pic_hrd_params_present) return;
  pic_dpb_output_du_delay = ReadHrdField(reader, hrd.dpb_output_delay_du_length_minus1);

  sub_pic_cpb_params_present = hrd.sub_pic_cpb_params_in_pic_timing_sei_flag;
  if (!sub_pic_cpb_params_present) return;
  num_decoding_units_minus1 = reader.ReadUE();
  du_common_cpb_removal_delay_flag = reader.ReadBit();
  if (du_common_cpb_removal_delay_flag) {
    du_common_cpb_removal_delay_increment_minus1 =
        ReadHrdField(reader, hrd.du_cpb_removal_delay_increment_length_minus1);
  }
}

bool HEVCHdrSEI::Parse(const uint8_t* data, uint32_t size, const HEVCHdrSPS& sps) {
  *this = {};
  const uint8_t* rbsp = ParseHeader(data, size);
  if (!rbsp || (nal_unit_type != kNalPrefixSei && nal_unit_type != kNalSuffixSei)) return false;

  SPL::BitstreamReader message = SPL_H264::BoundedRbspReader(rbsp, static_cast<uint32_t>(data + size - rbsp));
  const int32_t type = ReadSum(message);
  const auto payload_size = static_cast<uint32_t>(ReadSum(message));
  // Without a complete type and size the unit is still valid, but payload_type stays kSeiNone.
  if (message.HasError()) return SetValid();
  payload_type = type;
  if (nal_unit_type == kNalSuffixSei) return SetValid();

  // An unescaped copy gives the decoders a reader that ends where the payload or the unit does.
  std::array<uint8_t, kDecodedPayloadLimit> payload;
  uint32_t count = 0;
  // The copy ends at the payload size, the buffer size or the end of the data, whichever comes
  // first: a size of 5000 yields at most 1088 bytes. Only the first count bytes of the buffer are
  // ever set, and the reader is limited to them.
  while (count < std::min(payload_size, kDecodedPayloadLimit) && message.HasMoreData()) {
    payload[count++] = message.ReadBits(8);
  }
  SPL::BitstreamReader reader(payload.data(), count);
  DecodePayload(reader, sps);
  return SetValid();
}

void HEVCHdrSEI::DecodePayload(SPL::BitstreamReader& reader, const HEVCHdrSPS& sps) {
  switch (payload_type) {
    case kSeiBufferingPeriod:
      return buffering_period.Read(reader, sps.hrd);
    case kSeiPicTiming:
      return pic_timing.Read(reader, sps);
    case kSeiUserDataUnregistered:
      // At least 16 + 8 = 24 bytes are needed; with fewer, user_data_value stays 0.
      if (reader.GetBytesLeft() < kUuidSize + 8) break;
      reader.SkipBits(8 * kUuidSize);
      // The cast comes before the shift so that the sign is kept: 0xFFFFFFFFFFFE0000 becomes -2.
      user_data_value = static_cast<int64_t>(reader.ReadBits64(64)) >> 16;
      break;
    case kSeiRecoveryPoint:
      recovery_poc_cnt = reader.ReadSE();
      exact_match_flag = reader.ReadBit();
      broken_link_flag = reader.ReadBit();
      break;
    default:
      break;
  }
}

}  // namespace SPL_HEVC
