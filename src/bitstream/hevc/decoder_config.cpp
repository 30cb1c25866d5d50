/*
 * Codes the hvcC record field by field through one `CodecPass`, so the same functions read,
 * measure and write it. A read clears the record and the store, then hands each NAL unit to
 * `hevc_parameter_set_parse`, which fills the store. The other way round, the measuring pass
 * rebuilds the record from the store and notes each unit's length, and the write pass relies on
 * those notes. The two passes therefore need the same record and a store that has not changed in
 * between.
 */
#include "bitstream/hevc/decoder_config.h"

#include <algorithm>

#include "bitstream/common/fixed_bits.h"

namespace bitstream {
namespace {

void FixedPart(CodecPass& s, hevc_decoder_config* c) {
  uint8_t configurationVersion = 1;
  s.Bits(8, FIELD(configurationVersion));
  SYNTAX_REQUIRE(s, configurationVersion, ==, 1);
  s.Bits(2, FIELD(c->general_profile_space));
  s.Bits(1, FIELD(c->general_tier_flag));
  s.Bits(5, FIELD(c->general_profile_idc));
  s.Bits(32, FIELD(c->general_profile_compatibility_flags));
  LongField(s, 48, FIELD(c->general_constraint_indicator_flags));
  s.Bits(8, FIELD(c->general_level_idc));
  ReservedOnes(s, 4);
  s.Bits(12, FIELD(c->min_spatial_segmentation_idc));
  ReservedOnes(s, 6);
  s.Bits(2, FIELD(c->parallelismType));
  ReservedOnes(s, 6);
  s.Bits(2, FIELD(c->chromaFormat));
  ReservedOnes(s, 5);
  s.Bits(3, FIELD(c->bitDepthLumaMinus8));
  ReservedOnes(s, 5);
  s.Bits(3, FIELD(c->bitDepthChromaMinus8));
  s.Bits(16, FIELD(c->avgFrameRate));
  s.Bits(2, FIELD(c->constantFrameRate));
  s.Bits(3, FIELD(c->numTemporalLayers));
  s.Bits(1, FIELD(c->temporalIdNested));
  s.Bits(2, FIELD(c->lengthSizeMinusOne));
  // The two bits can hold 0 to 3, but 2 would mean NAL unit lengths of three bytes, which the
  // format does not have.
  SYNTAX_REQUIRE(s, c->lengthSizeMinusOne, !=, 2);
  s.Bits(8, FIELD(c->numOfArrays));
}

// Parses one unit into the store. The parser works on its own view of the bytes, so the record's
// cursor moves by the unit's length however much of it the parser consumed.
void ReadUnit(CodecPass& s, const hevc_decoder_config* c, size_t j, hevc_headers* h) {
  uint16_t nalUnitLength = 0;
  s.Bits(16, FIELD(nalUnitLength));
  SYNTAX_REQUIRE(s, nalUnitLength, !=, 0);
  if (!s.ok()) return;
  // A length beyond the end is cut to what is left: 40 stated with 30 bytes remaining gives a unit
  // of 30.
  const auto unit = RemainingBytes(s.context()).first(std::min<size_t>(nalUnitLength, BytesLeft(s.context())));
  s.Fail(hevc_parameter_set_parse(unit, *h));
  // The parser has just put the unit's header in `active.nalu`, so its type can be compared with
  // the one that the array announced.
  SYNTAX_REQUIRE(s, h->active.nalu.nal_unit_type, ==, c->NAL_unit_type[j]);
  s.context().cursor += unit.size();
}

/// Unit `r` of the record, which belongs to array `j`.
void EmitUnit(CodecPass& s, hevc_decoder_config* c, size_t j, size_t r, hevc_headers* h) {
  constexpr uint32_t kNoStartCode = 0;
  if (!s.Ensure(r < c->nalu_id.size())) return;
  // The length precedes the unit, so a measuring pass does not know it yet. The field takes 16
  // bits whatever its value, and the number stored below is what the later write puts here.
  s.Bits(16, FIELD(c->nalUnitLength[r]));
  s.Fail(hevc_decoder_config_nalu(s.context(), *h, c->NAL_unit_type[j], c->nalu_id[r], kNoStartCode, s.mode()));
  if (s.measuring() && s.Ensure(h->active.nalu_size <= UINT16_MAX)) {
    c->nalUnitLength[r] = static_cast<uint16_t>(h->active.nalu_size);
  }
}

void Arrays(CodecPass& s, hevc_decoder_config* c, hevc_headers* h) {
  // Runs on across the arrays, since `nalu_id` and `nalUnitLength` are flat lists in the order in
  // which `ListUnits` adds the units.
  size_t r = 0;
  for (size_t j : s.Each(c->numOfArrays, c->numNalus)) {
    s.Bits(1, FIELD(c->array_completeness[j]));
    ReservedZeros(s, 1);
    s.Bits(6, FIELD(c->NAL_unit_type[j]));
    s.Bits(16, FIELD(c->numNalus[j]));
    for (size_t i = 0; i < c->numNalus[j] && s.ok(); ++i) {
      if (s.reading()) {
        ReadUnit(s, c, j, h);
      } else {
        EmitUnit(s, c, j, r++, h);
      }
    }
  }
}

void TakeProfile(hevc_decoder_config* config, const profile_tier_level& ptl) {
  config->general_profile_space = ptl.general_profile_space;
  config->general_tier_flag = ptl.general_tier_flag;
  config->general_profile_idc = ptl.general_profile_idc;
  config->general_level_idc = ptl.general_level_idc;
  uint32_t flags = 0;
  // The first flag ends up in the highest bit: of 32 flags, number 1 alone gives 0x40000000.
  for (const uint8_t flag : ptl.general_profile_compatibility_flag) flags = flags << 1 | flag;
  config->general_profile_compatibility_flags = flags;
}

// Lists the arrays in the order VPS, SPS, PPS, SEI, so that a reader meets each set after those it
// refers to. Empty kinds get no array.
void ListUnits(hevc_decoder_config* config, const hevc_headers& store) {
  const auto add_array = [&](uint8_t type, size_t count) {
    if (count == 0) return;
    config->NAL_unit_type[config->numOfArrays] = type;
    config->numNalus[config->numOfArrays++] = static_cast<uint16_t>(count);
  };
  size_t units = 0;
  const auto add_sets = [&](uint8_t type, const auto& sets) {
    const size_t first = units;
    for (size_t id = 0; id < sets.size(); ++id) {
      // Only occupied slots are listed: sets stored under 0 and 3 give the identifiers 0, 3 and a
      // count of 2.
      if (sets[id]) config->nalu_id[units++] = static_cast<uint8_t>(id);
    }
    add_array(type, units - first);
  };
  config->numOfArrays = 0;
  add_sets(HEVC_NALU_VPS, store.vps_array);
  add_sets(HEVC_NALU_SPS, store.sps_array);
  add_sets(HEVC_NALU_PPS, store.pps_array);
  const hevc_sei_list& sei = store.active.sei;
  // All messages go into a single unit, hence the count of 1. It needs no `nalu_id`, because
  // prefix SEI is looked up without an identifier.
  if (sei.nalu.nal_unit_type == HEVC_NALU_PREFIX_SEI && std::ranges::any_of(sei.messages, &hevc_sei_message::parsed)) {
    add_array(HEVC_NALU_PREFIX_SEI, 1);
  }
}

}  // namespace

void hevc_decoder_config_OP(CodecPass& s, hevc_decoder_config* c, hevc_headers* h) {
  const CodecPass::Scope scope(s, "decoder_config_OP");
  if (!s.Ensure(h != nullptr, kNullArgument)) return;
  if (s.reading()) {
    *c = {};
    hevc_headers_free(*h);
  }
  if (s.measuring()) s.Fail(hevc_decoder_config_build(c, h));
  FixedPart(s, c);
  Arrays(s, c, h);
  if (s.checking()) c->valid = 1;
}

Result hevc_decoder_config_read(BitstreamContext& context, hevc_decoder_config* config, hevc_headers* store) {
  constexpr int32_t kAverageSeconds = 256;
  if (const Result result = hevc_decoder_config_OP_READ(context, config, store)) return result;
  hevc_sps* sps = store->active.sps;
  // The SPS's own timing wins. Otherwise an average of 6400 frames in 256 seconds becomes the
  // fraction 6400/256, or 25 frames per second.
  if (sps && !sps->vui_parameters.vui_timing_info_present_flag && config->avgFrameRate != 0) {
    sps->frame_rate_num = config->avgFrameRate;
    sps->frame_rate_den = kAverageSeconds;
  }
  return kOk;
}

Result hevc_decoder_config_build(hevc_decoder_config* config, const hevc_headers* store) {
  if (!store) return kNullArgument;
  if (const hevc_sps* sps = store->active.sps) {
    TakeProfile(config, sps->profile_tier_level);
    config->chromaFormat = static_cast<uint8_t>(sps->chroma_format_idc);
    config->bitDepthLumaMinus8 = static_cast<uint8_t>(sps->bit_depth_luma_minus8);
    config->bitDepthChromaMinus8 = static_cast<uint8_t>(sps->bit_depth_chroma_minus8);
    config->temporalIdNested = sps->sps_temporal_id_nesting_flag;
  }
  // Comes after the SPS on purpose: when both sets are active, the VPS's profile, tier and level
  // replace those just taken.
  if (store->active.vps) TakeProfile(config, store->active.vps->profile_tier_level);
  ListUnits(config, *store);
  config->valid = 1;
  return kOk;
}

}  // namespace bitstream
