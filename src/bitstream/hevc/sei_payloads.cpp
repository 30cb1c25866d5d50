/*
 * Codes the fields of HEVC SEI payloads, with the same functions for reading, measuring and
 * writing. Field widths and whole groups of fields depend on a parameter set: the buffering period
 * and the active parameter sets first code the id that selects theirs, while picture timing and
 * picture hash get one from the caller. The set therefore has to be there before the dependent
 * fields are touched.
 */
#include "bitstream/hevc/sei_payloads.h"

#include <algorithm>

namespace bitstream {
namespace {

/// Returns whether the pass can go on with the parameter set `name`.
bool Present(CodecPass& s, const char* name, const void* set) {
  SYNTAX_REQUIRE_THAT(s, set != nullptr, kBadData, "(uintptr_t)(%s)(%llu) != 0(%llu)", name, 0ULL, 0ULL);
  return s.Ensure(set != nullptr);
}

// One loop serves both kinds of schedule, with `nal` choosing the arrays. With cpb_cnt_minus1[0]
// of 1 and a length field of 23, two schedules take a delay and an offset of 24 bits each, 96 bits
// in all, or 192 with the alternative values.
void InitialDelays(CodecPass& s, const hevc_hrd& hrd, bool nal, hevc_buffering_period* p) {
  const unsigned bits = hrd.initial_cpb_removal_delay_length_minus1 + 1;
  for (size_t j : s.Each(hrd.cpb_cnt_minus1[0] + 1, p->nal_initial_cpb_removal_delay)) {
    s.Bits(bits, EITHER_FIELD(nal, p->nal_initial_cpb_removal_delay[j], p->vcl_initial_cpb_removal_delay[j]));
    s.Bits(bits, EITHER_FIELD(nal, p->nal_initial_cpb_removal_offset[j], p->vcl_initial_cpb_removal_offset[j]));
    if (!hrd.sub_pic_hrd_params_present_flag && !p->irap_cpb_params_present_flag) continue;
    s.Bits(bits, EITHER_FIELD(nal, p->nal_initial_alt_cpb_removal_delay[j], p->vcl_initial_alt_cpb_removal_delay[j]));
    s.Bits(bits, EITHER_FIELD(nal, p->nal_initial_alt_cpb_removal_offset[j], p->vcl_initial_alt_cpb_removal_offset[j]));
  }
}

// Uses the set that the payload names, which need not be the active one. The result may be null,
// so the caller checks it before taking any field length from it.
const hevc_sps* BufferingPeriodSps(CodecPass& s, const HevcSpsArray& sps_array, hevc_buffering_period* p) {
  s.Ue(FIELD(p->bp_seq_parameter_set_id));
  SYNTAX_REQUIRE(s, p->bp_seq_parameter_set_id, <, HEVC_SEQ_PARAMETER_SET_COUNT);
  return FindParameterSet(sps_array, p->bp_seq_parameter_set_id);
}

void PictureStructure(CodecPass& s, hevc_pic_timing* p) {
  s.Bits(4, FIELD(p->pic_struct));
  SYNTAX_REQUIRE(s, p->pic_struct, <=, 12);
  s.Bits(2, FIELD(p->source_scan_type));
  s.Bits(1, FIELD(p->duplicate_flag));
}

void DecodingUnits(CodecPass& s, const hevc_sps* sps, hevc_pic_timing* p) {
  const unsigned bits = sps->vui_parameters.hrd_parameters.du_cpb_removal_delay_increment_length_minus1 + 1;
  s.Ue(FIELD(p->num_decoding_units_minus1));
  SYNTAX_REQUIRE_RANGE(s, p->num_decoding_units_minus1, 0, sps->PicSizeInCtbsY - 1);
  s.Bits(1, FIELD(p->du_common_cpb_removal_delay_flag));
  if (p->du_common_cpb_removal_delay_flag) s.Bits(bits, FIELD(p->du_common_cpb_removal_delay_increment_minus1));
  const uint64_t units = p->num_decoding_units_minus1 + uint64_t{1};
  // Called for its effect on the vector alone. A read needs it even with a common increment, so
  // that both vectors get an entry per unit.
  if (s.reading() || !p->du_common_cpb_removal_delay_flag) s.Each(units, p->du_cpb_removal_delay_increment_minus1, 1);
  for (size_t i : s.Each(units, p->num_nalus_in_du_minus1, 1)) {
    s.Ue(FIELD(p->num_nalus_in_du_minus1[i]));
    // With three units, entries 0 and 1 are followed by an increment and entry 2 is not.
    if (!p->du_common_cpb_removal_delay_flag && i < p->num_decoding_units_minus1) {
      s.Bits(bits, FIELD(p->du_cpb_removal_delay_increment_minus1[i]));
    }
  }
}

}  // namespace

// Works on its own copy of the context, so the caller's reader stays where it is. The copy steps
// bit by bit up to the stop bit: three bits before it give a count of 3, and a reader already on
// it gives 0 and false.
bool payload_extension_present(BitstreamContext context, uint64_t* bits) {
  const BitPosition closing_bit = FindStopBit(context);
  uint64_t count = 0;
  for (; BitPosition{context.cursor, context.bit_pos} < closing_bit; ++count) rbsp_skip_bits(context, 1);
  if (bits) *bits = count;
  return count != 0;
}

void hevc_buffering_period_OP(CodecPass& s, const HevcSpsArray& sps_array, hevc_buffering_period* p) {
  const CodecPass::Scope scope(s, "buffering_period_OP");
  const hevc_sps* sps = BufferingPeriodSps(s, sps_array, p);
  if (!Present(s, FIELD(sps))) return;
  const hevc_hrd& hrd = sps->vui_parameters.hrd_parameters;
  if (!hrd.sub_pic_hrd_params_present_flag) s.Bits(1, FIELD(p->irap_cpb_params_present_flag));
  // The flag is tested together with the condition for coding it, since in a write the caller may
  // have set it where the syntax has no place for it.
  if (p->irap_cpb_params_present_flag && !hrd.sub_pic_hrd_params_present_flag) {
    s.Bits(hrd.au_cpb_removal_delay_length_minus1 + 1, FIELD(p->cpb_delay_offset));
    s.Bits(hrd.dpb_output_delay_length_minus1 + 1, FIELD(p->dpb_delay_offset));
  }
  s.Bits(1, FIELD(p->concatenation_flag));
  s.Bits(hrd.au_cpb_removal_delay_length_minus1 + 1, FIELD(p->au_cpb_removal_delay_delta_minus1));
  if (hrd.nal_hrd_parameters_present_flag) InitialDelays(s, hrd, true, p);
  if (hrd.vcl_hrd_parameters_present_flag) InitialDelays(s, hrd, false, p);
  // Nothing in the payload announces the last flag, so a read takes bits left before the stop bit
  // as a sign of it. That works only here, behind the other fields. A write goes by the stored
  // value.
  if (s.checking()) p->use_alt_cpb_params_flag_present = payload_extension_present(s.context());
  if (p->use_alt_cpb_params_flag_present) s.Bits(1, FIELD(p->use_alt_cpb_params_flag));
}

void hevc_pic_timing_OP(CodecPass& s, const hevc_sps* sps, hevc_pic_timing* p) {
  const CodecPass::Scope scope(s, "pic_timing_OP");
  if (!s.Ensure(sps != nullptr)) return;
  const hevc_vui& vui = sps->vui_parameters;
  p->pic_struct_present = vui.frame_field_info_present_flag || vui.field_seq_flag || sps->HasScanTypePerPicture();
  if (p->pic_struct_present) PictureStructure(s, p);

  const hevc_hrd& hrd = vui.hrd_parameters;
  p->cpb_dpb_delays_present = sps->vui_parameters_present_flag && hrd.HasSchedules();
  if (!p->cpb_dpb_delays_present) return;
  s.Bits(hrd.au_cpb_removal_delay_length_minus1 + 1, FIELD(p->au_cpb_removal_delay_minus1));
  s.Bits(hrd.dpb_output_delay_length_minus1 + 1, FIELD(p->pic_dpb_output_delay));
  if (!hrd.sub_pic_hrd_params_present_flag) return;
  s.Bits(hrd.dpb_output_delay_du_length_minus1 + 1, FIELD(p->pic_dpb_output_du_delay));
  if (hrd.sub_pic_cpb_params_in_pic_timing_sei_flag) DecodingUnits(s, sps, p);
}

void active_parameter_sets_OP(CodecPass& s, const HevcVpsArray& vps_array, hevc_active_parameter_sets* p) {
  const CodecPass::Scope scope(s, __func__);
  s.Bits(4, FIELD(p->active_video_parameter_set_id));
  const hevc_vps* vps = FindParameterSet(vps_array, p->active_video_parameter_set_id);
  if (!Present(s, FIELD(vps))) return;
  s.Bits(1, FIELD(p->self_contained_cvs_flag));
  s.Bits(1, FIELD(p->no_parameter_set_update_flag));
  s.Ue(FIELD(p->num_sps_ids_minus1));
  SYNTAX_REQUIRE(s, p->num_sps_ids_minus1, <, HEVC_SEQ_PARAMETER_SET_COUNT);
  for (size_t i : s.Each(p->num_sps_ids_minus1 + 1, p->active_seq_parameter_set_id)) {
    s.Ue(FIELD(p->active_seq_parameter_set_id[i]));
    SYNTAX_REQUIRE(s, p->active_seq_parameter_set_id[i], <, HEVC_SEQ_PARAMETER_SET_COUNT);
  }
  const size_t layers = std::min<size_t>(vps->vps_max_layers_minus1 + 1, p->layer_sps_idx.size());
  // An internal base layer has no entry, so the index then starts at 1. With vps_max_layers_minus1
  // of 2 that codes entries 1 and 2, and with 0 none.
  for (size_t i = vps->vps_base_layer_internal_flag; i < layers; ++i) s.Ue(FIELD(p->layer_sps_idx[i]));
}

void pic_hash_OP(CodecPass& s, const hevc_sps* sps, hevc_decoded_picture_hash* p) {
  const CodecPass::Scope scope(s, __func__);
  if (!Present(s, FIELD(sps))) return;
  s.Bits(8, FIELD(p->hash_type));
  // picture_crc lends its length of three whichever hash is used. With the type byte, three
  // components take 49 bytes for MD5, 7 for CRC and 13 for checksums.
  for (size_t c : s.Each(sps->chroma_format_idc == kHevcMonochrome ? 1 : 3, p->picture_crc)) {
    switch (p->hash_type) {
      case kHevcHashMd5:
        for (uint8_t& picture_md5 : p->picture_md5[c]) s.Bits(8, FIELD(picture_md5));
        break;
      case kHevcHashCrc:
        s.Bits(16, FIELD(p->picture_crc[c]));
        break;
      case kHevcHashChecksum:
        s.Bits(32, FIELD(p->picture_checksum[c]));
        break;
      default:
        // Applies to writes as well, since the length of an unknown hash is not known.
        s.Fail(kNotImplemented);
    }
  }
}

}  // namespace bitstream
