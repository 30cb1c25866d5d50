// The AVC NAL unit header (H.264 7.3.1 with the extensions of Annexes G, H and J) and the access unit delimiter.
// Twin of spl/h264/nal_unit.h: that one reads what the demultiplexer needs, this one the whole syntax to print and
// write.
#pragma once

#include <array>
#include <cstdint>

#include "bitstream/avc/syntax.h"

namespace bitstream {

struct avc_nalu_svc_ext {
  uint8_t idr_flag{};
  uint8_t priority_id{};
  uint8_t no_inter_layer_pred_flag{};
  uint8_t dependency_id{};
  uint8_t quality_id{};
  uint8_t temporal_id{};
  uint8_t use_ref_base_pic_flag{};
  uint8_t discardable_flag{};
  uint8_t output_flag{};
};

struct avc_nalu_3davc_ext {
  uint8_t view_idx{};
  uint8_t depth_flag{};
  uint8_t non_idr_flag{};
  uint8_t temporal_id{};
  uint8_t anchor_pic_flag{};
  uint8_t inter_view_flag{};
};

struct avc_nalu_mvc_ext {
  uint8_t non_idr_flag{};
  uint8_t priority_id{};
  uint16_t view_id{};
  uint8_t temporal_id{};
  uint8_t anchor_pic_flag{};
  uint8_t inter_view_flag{};
};

/// 90 kHz ticks by `AvcHrdKind` and SchedSelIdx.
using AvcInitialDelays = std::array<std::array<uint32_t, kAvcMaxSchedules>, kAvcHrdKinds>;

struct avc_nalu {
  uint8_t nal_ref_idc{};
  uint8_t nal_unit_type{};
  uint8_t svc_extension_flag{};
  uint8_t avc_3d_extension_flag{};
  avc_nalu_svc_ext svc{};
  avc_nalu_3davc_ext avc_3d{};
  avc_nalu_mvc_ext mvc{};
  uint64_t header_length{};  ///< Bytes; set by each pass.

  // Left to the stream reader.
  uint64_t output_size{};
  uint64_t prefix_length{};
  uint64_t position{};

  // Peeked from the payload of slices and parameter sets.
  uint32_t first_mb_in_slice{};
  uint32_t slice_type{};            ///< 0 to 4.
  uint32_t seq_parameter_set_id{};  ///< Of an SPS or its extension.
  uint32_t pic_parameter_set_id{};  ///< Of a PPS or a slice.

  // What `avc_sei_read` found in this unit.
  uint8_t pic_timing_present{};
  uint8_t pic_struct{};
  uint8_t pic_struct_present{};
  uint8_t cpb_dpb_delays_present{};
  uint32_t cpb_removal_delay{};
  uint32_t dpb_output_delay{};
  uint8_t buffering_period_present{};
  AvcInitialDelays initial_cpb_removal_delay{};
  AvcInitialDelays initial_cpb_removal_delay_offset{};

  /// Bytes of the unit up to the end of the slice header, as stored; set by `avc_slice_header_read`.
  uint64_t slice_header_size{};
};

/// The header stands outside the payload, so it has no emulation prevention.
inline constexpr CodecSyntax kAvcNalHeaderSyntax{kAvcSyntax.log_source, false};

/// A read clears the record first and leaves the context behind the header.
void nal_unit_OP(CodecPass& s, avc_nalu* n);
CODEC_OPERATIONS(nal_unit, kAvcNalHeaderSyntax);

struct avc_aud {
  avc_nalu nalu{};
  uint8_t primary_pic_type{};
};

void access_unit_delimiter_OP(CodecPass& s, avc_aud* aud);
CODEC_OPERATIONS(access_unit_delimiter, kAvcSyntax);

Result avc_aud_read(BitstreamContext& context, avc_aud* aud);
inline constexpr auto& avc_aud_size = access_unit_delimiter_OP_SIZE;
inline constexpr auto& avc_aud_write = access_unit_delimiter_OP_WRITE;

}  // namespace bitstream
