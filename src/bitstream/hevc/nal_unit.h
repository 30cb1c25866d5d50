// The HEVC NAL unit header (H.265 7.3.1.2) and the access unit delimiter.
// Twin of spl/hevc/nal_unit.h: that one reads what the demultiplexer needs, this one the whole syntax to print and
// write.
#pragma once

#include <cstdint>

#include "bitstream/hevc/syntax.h"

namespace bitstream {

struct hevc_nalu {
  uint8_t nal_unit_type{};
  uint8_t nuh_layer_id{};
  uint8_t nuh_temporal_id_plus1{};

  // Left to the stream reader.
  uint64_t output_size{};
  uint64_t prefix_length{};
  uint64_t position{};
  uint64_t tag{};  ///< The time that came with the unit's start code, or the reader's no-time value.

  // Peeked from the payload, each from its own kind of unit.
  uint8_t first_slice_segment_in_pic_flag{};
  uint32_t vps_video_parameter_set_id{};
  uint32_t sps_seq_parameter_set_id{};
  uint32_t pps_pic_parameter_set_id{};

  // What `hevc_sei_read` found in this unit.
  uint8_t pic_output_delay_present{};
  uint32_t pic_dpb_output_delay{};
  uint8_t pic_struct_present{};
  uint8_t pic_struct{};
  uint8_t source_scan_type{};

  // Set by `hevc_slice_header_read`.
  uint32_t slice_type{};
  uint64_t slice_header_size{};  ///< Bytes of the unit up to the end of the slice segment header, as stored.

  bool IsSlice() const { return nal_unit_type < HEVC_NALU_VPS; }
  bool IsIrap() const { return InRange(nal_unit_type, HEVC_NALU_BLA_W_LP, HEVC_NALU_RSV_IRAP_23); }
  bool IsBla() const { return InRange(nal_unit_type, HEVC_NALU_BLA_W_LP, HEVC_NALU_BLA_N_LP); }
  bool IsIdr() const { return InRange(nal_unit_type, HEVC_NALU_IDR_W_RADL, HEVC_NALU_IDR_N_LP); }
  bool IsRadl() const { return InRange(nal_unit_type, HEVC_NALU_RADL_N, HEVC_NALU_RADL_R); }
  bool IsRasl() const { return InRange(nal_unit_type, HEVC_NALU_RASL_N, HEVC_NALU_RASL_R); }
  bool IsSubLayerNonReference() const { return nal_unit_type < HEVC_NALU_BLA_W_LP && nal_unit_type % 2 == 0; }

  /// Below `kHevcMaxSubLayers`, whatever the record holds.
  uint32_t TemporalId() const { return (nuh_temporal_id_plus1 - 1U) % kHevcMaxSubLayers; }
};

/// A read clears the record first and leaves the context behind the header.
void nalu_OP(CodecPass& s, hevc_nalu* nalu);
CODEC_OPERATIONS(nalu, kHevcRawSyntax);
inline constexpr auto& hevc_nalu_read = nalu_OP_READ;

struct hevc_aud {
  hevc_nalu nalu{};
  uint8_t pic_type{};
};

void hevc_aud_OP(CodecPass& s, hevc_aud* aud);
CODEC_OPERATIONS(hevc_aud, kHevcSyntax);

Result hevc_aud_read(BitstreamContext& context, const hevc_nalu& nalu, hevc_aud* aud);
inline constexpr auto& hevc_aud_size = hevc_aud_OP_SIZE;
inline constexpr auto& hevc_aud_write = hevc_aud_OP_WRITE;

}  // namespace bitstream
