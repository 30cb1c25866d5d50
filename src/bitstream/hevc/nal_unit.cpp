/*
 * Codes the two-byte NAL unit header and the access unit delimiter. After a header is read, the
 * start of the payload is peeked for the identifier or first-slice flag, so callers can sort units
 * without parsing them.
 */
#include "bitstream/hevc/nal_unit.h"

#include "bitstream/hevc/profile_tier_level.h"

namespace bitstream {
namespace {

// Takes the context by value, so the caller's cursor stays at the start of the payload.
Result PeekIdentifier(BitstreamContext context, hevc_nalu* nalu) {
  CodecPass s(context, CodecPass::Mode::kRead, kHevcSyntax);
  if (nalu->IsSlice()) {
    s.Bits(1, FIELD(nalu->first_slice_segment_in_pic_flag));
  } else if (nalu->nal_unit_type == HEVC_NALU_VPS) {
    s.Bits(4, FIELD(nalu->vps_video_parameter_set_id));
  } else if (nalu->nal_unit_type == HEVC_NALU_SPS) {
    uint8_t sps_max_sub_layers_minus1 = 0;
    profile_tier_level passed_over;
    s.Reserved(4);
    s.Bits(3, FIELD(sps_max_sub_layers_minus1));
    s.Reserved(1);
    // The identifier lies behind this structure, whose length varies with the sub-layers, so it
    // must be parsed to get past it.
    profile_tier_level_OP(s, &passed_over, true, sps_max_sub_layers_minus1);
    s.Ue(FIELD(nalu->sps_seq_parameter_set_id));
  } else if (nalu->nal_unit_type == HEVC_NALU_PPS) {
    s.Ue(FIELD(nalu->pps_pic_parameter_set_id));
  }
  return s.result();
}

}  // namespace

// For example, the bytes 0x42 0x01 give type 33, layer 0 and `nuh_temporal_id_plus1` 1.
void nalu_OP(CodecPass& s, hevc_nalu* nalu) {
  if (s.reading()) *nalu = {};
  uint8_t forbidden_zero_bit = 0;
  s.Bits(1, FIELD(forbidden_zero_bit));
  SYNTAX_REQUIRE(s, forbidden_zero_bit, ==, 0);
  s.Bits(6, FIELD(nalu->nal_unit_type));
  s.Bits(6, FIELD(nalu->nuh_layer_id));
  if (nalu->nal_unit_type == HEVC_NALU_END_OF_BITSTREAM || nalu->nal_unit_type >= HEVC_NALU_UNSPECIFIED_62) {
    SYNTAX_REQUIRE(s, nalu->nuh_layer_id, ==, 0);
  }
  s.Bits(3, FIELD(nalu->nuh_temporal_id_plus1));
  SYNTAX_REQUIRE(s, nalu->nuh_temporal_id_plus1, !=, 0);

  if (s.checking()) s.Fail(PeekIdentifier(s.context(), nalu));
  // Identifiers that the peek did not touch are still 0 after a read and pass.
  SYNTAX_REQUIRE(s, nalu->sps_seq_parameter_set_id, <, HEVC_SEQ_PARAMETER_SET_COUNT);
  SYNTAX_REQUIRE(s, nalu->pps_pic_parameter_set_id, <, HEVC_PIC_PARAMETER_SET_COUNT);
}

void hevc_aud_OP(CodecPass& s, hevc_aud* aud) {
  s.Bits(3, FIELD(aud->pic_type));
  s.TrailingBits();
}

Result hevc_aud_read(BitstreamContext& context, const hevc_nalu& nalu, hevc_aud* aud) {
  aud->nalu = nalu;
  return hevc_aud_OP_READ(context, aud);
}

}  // namespace bitstream
