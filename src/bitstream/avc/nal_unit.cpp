/*
 * Codes the NAL unit header, with its SVC, MVC or 3D-AVC extension, and the access unit delimiter.
 * The same statements serve reading and writing, and the CodecPass decides which happens.
 * nal_unit_OP codes the first byte, lets HeaderExtension add what the unit type calls for, and in
 * checking passes looks ahead into the payload for the identifiers without moving the context.
 */
#include "bitstream/avc/nal_unit.h"

namespace bitstream {
namespace {

void nal_unit_svc_ext_OP(CodecPass& s, avc_nalu_svc_ext* svc) {
  s.Bits(1, FIELD(svc->idr_flag));
  s.Bits(6, FIELD(svc->priority_id));
  s.Bits(1, FIELD(svc->no_inter_layer_pred_flag));
  s.Bits(3, FIELD(svc->dependency_id));
  s.Bits(4, FIELD(svc->quality_id));
  s.Bits(3, FIELD(svc->temporal_id));
  s.Bits(1, FIELD(svc->use_ref_base_pic_flag));
  s.Bits(1, FIELD(svc->discardable_flag));
  s.Bits(1, FIELD(svc->output_flag));
  // Together with the flag that HeaderExtension codes first, these bring the extension to 24 bits.
  s.Reserved(2);
}

void nal_unit_3davc_ext_OP(CodecPass& s, avc_nalu_3davc_ext* avc_3d) {
  s.Bits(8, FIELD(avc_3d->view_idx));
  s.Bits(1, FIELD(avc_3d->depth_flag));
  s.Bits(1, FIELD(avc_3d->non_idr_flag));
  s.Bits(3, FIELD(avc_3d->temporal_id));
  s.Bits(1, FIELD(avc_3d->anchor_pic_flag));
  s.Bits(1, FIELD(avc_3d->inter_view_flag));
}

void nal_unit_mvc_ext_OP(CodecPass& s, avc_nalu_mvc_ext* mvc) {
  s.Bits(1, FIELD(mvc->non_idr_flag));
  s.Bits(6, FIELD(mvc->priority_id));
  s.Bits(10, FIELD(mvc->view_id));
  s.Bits(3, FIELD(mvc->temporal_id));
  s.Bits(1, FIELD(mvc->anchor_pic_flag));
  s.Bits(1, FIELD(mvc->inter_view_flag));
  s.Reserved(1);
}

/// Returns the extension's bytes.
uint64_t HeaderExtension(CodecPass& s, avc_nalu* n) {
  // Depth slices choose between 3D-AVC and MVC, the other two types between SVC and MVC. A read
  // has cleared the flag that is not coded.
  if (n->nal_unit_type == AVC_NALU_DEPTH_SLICE_EXTENSION) {
    s.Bits(1, FIELD(n->avc_3d_extension_flag));
  } else if (n->nal_unit_type == AVC_NALU_PREFIX || n->nal_unit_type == AVC_NALU_SLICE_EXTENSION) {
    s.Bits(1, FIELD(n->svc_extension_flag));
  } else {
    return 0;
  }
  if (n->svc_extension_flag) {
    nal_unit_svc_ext_OP(s, &n->svc);
  } else if (n->avc_3d_extension_flag) {
    nal_unit_3davc_ext_OP(s, &n->avc_3d);
    return 2;
  } else {
    nal_unit_mvc_ext_OP(s, &n->mvc);
  }
  return 3;
}

// A slice starts with its macroblock address, its type and its PPS number, so it falls through to
// the PPS case after the first two. The context is put back at the end, so that the payload can
// still be read from its start.
void PeekIdentifiers(CodecPass& s, avc_nalu* n) {
  const BitstreamContext behind_header = s.context();
  switch (n->nal_unit_type) {
    case AVC_NALU_SLICE:
    case AVC_NALU_PARTITION_A:
    case AVC_NALU_IDR:
      s.Ue(FIELD(n->first_mb_in_slice));
      s.Ue(FIELD(n->slice_type));
      // Slice types 5 to 9 name the same types as 0 to 4, so 7 becomes 2 before nal_unit_OP checks
      // the range.
      n->slice_type = ReduceAvcSliceType(n->slice_type);
      [[fallthrough]];
    case AVC_NALU_PPS:
      s.Ue(FIELD(n->pic_parameter_set_id));
      break;
    case AVC_NALU_SPS:
      s.Reserved(24);  // Profile, constraint flags and level.
      [[fallthrough]];
    case AVC_NALU_SPS_EX:
      s.Ue(FIELD(n->seq_parameter_set_id));
      break;
  }
  s.context() = behind_header;
}

}  // namespace

void nal_unit_OP(CodecPass& s, avc_nalu* n) {
  if (s.reading()) *n = {};
  uint8_t forbidden_zero_bit = 0;
  s.Bits(1, FIELD(forbidden_zero_bit));
  s.Bits(2, FIELD(n->nal_ref_idc));
  s.Bits(5, FIELD(n->nal_unit_type));
  SYNTAX_REQUIRE(s, forbidden_zero_bit, ==, 0);
  switch (n->nal_unit_type) {
    case AVC_NALU_IDR:
    case AVC_NALU_SPS:
    case AVC_NALU_PPS:
    case AVC_NALU_SPS_EX:
    case AVC_NALU_SUBSET_SPS:
      SYNTAX_REQUIRE(s, n->nal_ref_idc, !=, 0);
      break;
    case AVC_NALU_SEI:
    case AVC_NALU_AUD:
    case AVC_NALU_END_OF_SEQUENCE:
    case AVC_NALU_END_OF_STREAM:
    case AVC_NALU_FILLER:
      SYNTAX_REQUIRE(s, n->nal_ref_idc, ==, 0);
      break;
  }
  // This gives 1 for a plain unit, 3 with the 3D-AVC extension and 4 with SVC or MVC.
  n->header_length = 1 + HeaderExtension(s, n);

  if (s.checking()) PeekIdentifiers(s, n);
  SYNTAX_REQUIRE(s, n->seq_parameter_set_id, <, AVC_SEQ_PARAMETER_SET_COUNT);
  SYNTAX_REQUIRE(s, n->pic_parameter_set_id, <, AVC_PIC_PARAMETER_SET_COUNT);
  SYNTAX_REQUIRE(s, n->slice_type, <, AVC_SLICE_TOTAL);
}

void access_unit_delimiter_OP(CodecPass& s, avc_aud* aud) {
  s.Bits(3, FIELD(aud->primary_pic_type));
  s.TrailingBits();
}

// Clears the whole record first, as the delimiter syntax sets only primary_pic_type; the header in
// it stays zero.
Result avc_aud_read(BitstreamContext& context, avc_aud* aud) {
  *aud = {};
  return access_unit_delimiter_OP_READ(context, aud);
}

}  // namespace bitstream
