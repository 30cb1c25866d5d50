/*
 * Moves parameter sets between NAL units and the store. On the way in, `hevc_parameter_set_parse`
 * reads the unit's header, lets the matching reader fill a local set and store it, and then points
 * `active` at it and at the sets it names. On the way out, a set is found by identifier and coded
 * as its own header followed by its payload, either into a vector or into the context of a
 * configuration record.
 */
#include "bitstream/hevc/headers.h"

namespace bitstream {
namespace {

/// A set's own header and its payload.
template <class Set>
void SetUnit(CodecPass& s, Set* set, void (*rbsp)(CodecPass&, Set*)) {
  // A lookup that found no set arrives here as null and ends the pass with an error.
  if (!s.Ensure(set != nullptr)) return;
  s.Raw([&] { nalu_OP(s, &set->nalu); });
  rbsp(s, set);
}

template <class Set>
Result WriteSet(std::vector<uint8_t>& output, NalPrefix prefix, Set* set, void (*rbsp)(CodecPass&, Set*)) {
  return WriteNalUnit(output, prefix, kHevcSyntax, [&](CodecPass& s) { SetUnit(s, set, rbsp); });
}

// Types without a case add nothing and raise no error. `id` plays no part for prefix SEI, of which
// the store has one list.
void StoredUnit(CodecPass& s, hevc_headers& store, uint8_t nal_unit_type, uint32_t id) {
  switch (nal_unit_type) {
    case HEVC_NALU_VPS:
      return SetUnit(s, FindParameterSet(store.vps_array, id), vps_rbsp_OP);
    case HEVC_NALU_SPS:
      return SetUnit(s, FindParameterSet(store.sps_array, id), sps_rbsp_OP);
    case HEVC_NALU_PPS:
      return SetUnit(s, FindParameterSet(store.pps_array, id), pic_parameter_set_rbsp_OP);
    case HEVC_NALU_PREFIX_SEI:
      s.Raw([&] { nalu_OP(s, &store.active.sei.nalu); });
      return hevc_sei_rbsp_OP(s, store.SeiSets(), &store.active.sei);
  }
}

void ActivateVps(hevc_headers& store, uint32_t id) {
  // When the set is not stored, the one active before stays active.
  if (hevc_vps* vps = FindParameterSet(store.vps_array, id)) store.active.vps = vps;
}

void ActivateSps(hevc_headers& store, uint32_t id) {
  if (hevc_sps* sps = FindParameterSet(store.sps_array, id)) {
    store.active.sps = sps;
    // Activation follows the references upwards: a PPS brings its SPS, and the SPS its VPS.
    ActivateVps(store, sps->sps_video_parameter_set_id);
  }
}

}  // namespace

void hevc_headers_free(hevc_headers& store) {
  store.vps_array = {};
  store.sps_array = {};
  store.pps_array = {};
  hevc_slice_pool_free(store.slice_pool);
  hevc_picture_pool_free(store.picture_pool);
  hevc_sei_free(&store.active.sei);
  // Only the decoding state is reset here, through its base class; `nalu`, `aud` and the other
  // members of `Active` keep their values. This also drops the pointers to the sets and pictures
  // released above.
  static_cast<hevc_decoder_state&>(store.active) = {};
}

Result hevc_vps_read(BitstreamContext& context, const hevc_nalu& nalu, HevcVpsArray& vps_array) {
  // Reads into a local set, so a payload that fails halfway leaves the stored one as it was. The
  // SPS and PPS readers do the same.
  hevc_vps vps;
  vps.nalu = nalu;
  if (const Result result = vps_rbsp_OP_READ(context, &vps)) return result;
  return StoreSet(context, vps, vps_array[vps.vps_video_parameter_set_id]);
}

Result hevc_sps_read(BitstreamContext& context, const hevc_nalu& nalu, HevcSpsArray& sps_array) {
  hevc_sps sps;
  sps.nalu = nalu;
  if (const Result result = sps_rbsp_OP_READ(context, &sps)) return result;
  // Derived before storing, so no SPS enters the store without its derived values.
  if (const Result result = DeriveHevcSps(sps)) return result;
  return StoreSet(context, sps, sps_array[sps.sps_seq_parameter_set_id]);
}

Result hevc_pps_read(BitstreamContext& context, const hevc_nalu& nalu, HevcPpsArray& pps_array) {
  hevc_pps pps;
  pps.nalu = nalu;
  if (const Result result = pic_parameter_set_rbsp_OP_READ(context, &pps)) return result;
  return StoreSet(context, pps, pps_array[pps.pps_pic_parameter_set_id]);
}

Result hevc_parameter_set_parse(std::span<const uint8_t> unit, hevc_headers& store) {
  // A reference into the store: the header is replaced even if the payload then fails to parse.
  hevc_nalu& nalu = store.active.nalu;
  BitstreamContext context = ReadContext(unit);
  AnnexBSkipStartCode(context);
  if (const Result result = hevc_nalu_read(context, &nalu)) return result;
  switch (nalu.nal_unit_type) {
    case HEVC_NALU_VPS:
      if (const Result result = hevc_vps_read(context, nalu, store.vps_array)) return result;
      // The identifier was peeked while the header was read, and names the slot that has just been
      // filled.
      ActivateVps(store, nalu.vps_video_parameter_set_id);
      break;
    case HEVC_NALU_SPS:
      if (const Result result = hevc_sps_read(context, nalu, store.sps_array)) return result;
      ActivateSps(store, nalu.sps_seq_parameter_set_id);
      break;
    case HEVC_NALU_PPS:
      if (const Result result = hevc_pps_read(context, nalu, store.pps_array)) return result;
      // Cannot be null, as the read above has succeeded and filled this slot; the next line
      // depends on that.
      store.active.pps = store.pps_array[nalu.pps_pic_parameter_set_id].get();
      ActivateSps(store, store.active.pps->pps_seq_parameter_set_id);
      break;
    case HEVC_NALU_PREFIX_SEI:
      return hevc_sei_read(context, &nalu, store.SeiSets(), &store.active.sei);
    case HEVC_NALU_END_OF_SEQUENCE:
    case HEVC_NALU_END_OF_BITSTREAM:
      hevc_end_of_sequence(store.active);
      break;
  }
  return kOk;
}

Result hevc_vps_write(std::vector<uint8_t>& output, NalPrefix prefix, hevc_vps* vps) {
  return WriteSet(output, prefix, vps, vps_rbsp_OP);
}

Result hevc_sps_write(std::vector<uint8_t>& output, NalPrefix prefix, hevc_sps* sps) {
  return WriteSet(output, prefix, sps, sps_rbsp_OP);
}

Result hevc_pps_write(std::vector<uint8_t>& output, NalPrefix prefix, hevc_pps* pps) {
  return WriteSet(output, prefix, pps, pic_parameter_set_rbsp_OP);
}

Result hevc_decoder_config_nalu(BitstreamContext& context, hevc_headers& store, uint8_t nal_unit_type, uint32_t id,
                                uint32_t start_code_kind, CodecPass::Mode mode) {
  const bool sizing = mode == CodecPass::Mode::kMeasure;
  const uint64_t before = context.size;
  // Any mode but measuring is taken as writing.
  CodecPass s(context, sizing ? mode : CodecPass::Mode::kWrite, kHevcSyntax);
  s.Fail((sizing ? AnnexBStartCodeSize : AnnexBWriteStartCode)(context, start_code_kind));
  StoredUnit(s, store, nal_unit_type, id);
  // The context's size keeps growing over the whole record, so the difference isolates this unit:
  // 23 before and 63 after give 40. A start code, if asked for, is included. `EmitUnit` takes the
  // unit's length from here.
  if (sizing) store.active.nalu_size = context.size - before;
  return s.result();
}

}  // namespace bitstream
