/*
 * Moves parameter sets between NAL units and the store. A unit's type picks its reader, which
 * parses into a local set and stores it only after success, so a failed parse leaves the array as
 * it was; `avc_parameter_set_read` then points the active set at the stored one. Picture sets are
 * parsed with the sequence sets at hand, so those should be stored earlier. Writing runs the same
 * syntax functions over stored sets.
 */
#include "bitstream/avc/headers.h"

namespace bitstream {
namespace {

void StoredUnit(CodecPass& s, avc_headers& store, uint8_t nal_unit_type, uint32_t id) {
  constexpr uint8_t kHighestNalRefIdc = 3;
  const bool parameter_set =
      nal_unit_type == AVC_NALU_SPS || nal_unit_type == AVC_NALU_PPS || nal_unit_type == AVC_NALU_SPS_EX;
  store.active.nalu.nal_unit_type = nal_unit_type;
  // H.264 forbids 0 here for parameter sets and IDR pictures; 3 is the highest value of the two
  // bits.
  store.active.nalu.nal_ref_idc = parameter_set || nal_unit_type == AVC_NALU_IDR ? kHighestNalRefIdc : 0;
  // For other types only the header fields in the store are set; no unit is measured or written.
  if (!parameter_set) return;

  s.Raw([&] { nal_unit_OP(s, &store.active.nalu); });
  if (nal_unit_type == AVC_NALU_SPS) {
    avc_sps* sps = FindParameterSet(store.sps_array, id);
    if (s.Ensure(sps != nullptr)) sps_data_OP(s, sps);
  } else if (nal_unit_type == AVC_NALU_PPS) {
    avc_pps* pps = FindParameterSet(store.pps_array, id);
    if (s.Ensure(pps != nullptr)) pps_rbsp_OP(s, store.sps_array, pps);
  } else {
    avc_sps_ext* sps_ext = FindParameterSet(store.sps_ext_array, id);
    if (s.Ensure(sps_ext != nullptr)) sps_ext_rbsp_OP(s, sps_ext);
  }
}

}  // namespace

void avc_headers_free(avc_headers& store) {
  store.sps_array = {};
  store.pps_array = {};
  store.sps_ext_array = {};
  avc_sei_free(&store.active.sei);
  // These pointed into the arrays just emptied.
  store.active.sps = nullptr;
  store.active.pps = nullptr;
}

Result avc_sps_read(BitstreamContext& context, const avc_nalu& nalu, avc_headers& store) {
  avc_sps sps;
  sps.nalu = nalu;
  if (const Result result = sps_data_OP_READ(context, &sps)) return result;
  // Derived values are computed before storing, so a set whose values cannot be derived never
  // reaches the array.
  if (const Result result = DeriveAvcSps(sps)) return result;
  return StoreSet(context, sps, store.sps_array[sps.seq_parameter_set_id]);
}

Result avc_pps_read(BitstreamContext& context, const avc_nalu& nalu, const AvcSpsArray& sps_array,
                    AvcPpsArray& pps_array) {
  avc_pps pps;
  pps.nalu = nalu;
  if (const Result result = pps_rbsp_OP_READ(context, sps_array, &pps)) return result;
  return StoreSet(context, pps, pps_array[pps.pic_parameter_set_id]);
}

Result avc_sps_ext_read(BitstreamContext& context, const avc_nalu& nalu, AvcSpsExtArray& sps_ext_array) {
  avc_sps_ext sps_ext;
  sps_ext.nalu = nalu;
  if (const Result result = sps_ext_rbsp_OP_READ(context, &sps_ext)) return result;
  return StoreSet(context, sps_ext, sps_ext_array[sps_ext.seq_parameter_set_id]);
}

Result avc_parameter_set_read(BitstreamContext& context, avc_headers& store) {
  avc_headers::Active& active = store.active;
  AnnexBSkipStartCode(context);
  if (const Result result = nal_unit_OP_READ(context, &active.nalu)) return result;
  switch (active.nalu.nal_unit_type) {
    case AVC_NALU_SPS:
      if (const Result result = avc_sps_read(context, active.nalu, store)) return result;
      active.sps = store.sps_array[active.nalu.seq_parameter_set_id].get();
      return kOk;
    case AVC_NALU_PPS:
      if (const Result result = avc_pps_read(context, active.nalu, store.sps_array, store.pps_array)) return result;
      active.pps = store.pps_array[active.nalu.pic_parameter_set_id].get();
      // The picture set decides which sequence set is active: after sequence sets 0 and 1, a
      // picture set that refers to 0 makes 0 active again.
      active.sps = store.sps_array[active.pps->seq_parameter_set_id].get();
      return kOk;
    case AVC_NALU_SPS_EX:
      return avc_sps_ext_read(context, active.nalu, store.sps_ext_array);
    default:
      // Units of other types are no error, so a configuration may contain them.
      return kOk;
  }
}

Result avc_parameter_set_parse(std::span<const uint8_t> unit, avc_headers& store) {
  BitstreamContext context = ReadContext(unit);
  return avc_parameter_set_read(context, store);
}

Result avc_sps_write(std::vector<uint8_t>& output, NalPrefix prefix, avc_sps* sps) {
  return WriteNalUnit(output, prefix, kAvcSyntax, [&](CodecPass& s) {
    // The header is the one kept with the set, so its `nal_ref_idc` is written as it stands,
    // unlike in `StoredUnit`.
    s.Raw([&] { nal_unit_OP(s, &sps->nalu); });
    sps_data_OP(s, sps);
  });
}

Result avc_pps_write(std::vector<uint8_t>& output, NalPrefix prefix, const AvcSpsArray& sps_array, avc_pps* pps) {
  return WriteNalUnit(output, prefix, kAvcSyntax, [&](CodecPass& s) {
    s.Raw([&] { nal_unit_OP(s, &pps->nalu); });
    pps_rbsp_OP(s, sps_array, pps);
  });
}

Result avc_decoder_config_nalu_size(BitstreamContext& context, avc_headers& store, uint8_t nal_unit_type, uint32_t id,
                                    uint32_t start_code_kind) {
  const uint64_t before = context.size;
  AnnexBStartCodeSize(context, start_code_kind);
  CodecPass s(context, CodecPass::Mode::kMeasure, kAvcSyntax);
  StoredUnit(s, store, nal_unit_type, id);
  // `context.size` counts up over all that is measured, so the difference is this unit alone: from
  // 100 to 125 gives 25.
  store.active.nalu_size = context.size - before;
  return s.result();
}

Result avc_decoder_config_nalu_write(BitstreamContext& context, avc_headers& store, uint8_t nal_unit_type, uint32_t id,
                                     uint32_t start_code_kind) {
  CodecPass s(context, CodecPass::Mode::kWrite, kAvcSyntax);
  s.Fail(AnnexBWriteStartCode(context, start_code_kind));
  StoredUnit(s, store, nal_unit_type, id);
  return s.result();
}

}  // namespace bitstream
