// The store of an HEVC stream's parameter sets, and the calls that fill it from NAL units and write them out again.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "bitstream/hevc/decoder_state.h"
#include "bitstream/hevc/object_pool.h"
#include "bitstream/hevc/sei.h"

namespace bitstream {

/// Parameter sets by identifier. A set that is replaced keeps its address, so the active pointers stay good.
struct hevc_headers {
  HevcVpsArray vps_array;
  HevcSpsArray sps_array;
  HevcPpsArray pps_array;
  HevcSlicePool slice_pool;  ///< The slice segments of the current picture.
  HevcPicturePool picture_pool;

  /// What the stream uses now, and the units read last.
  struct Active : hevc_decoder_state {
    hevc_aud aud{};
    hevc_sei_list sei{};
    hevc_nalu nalu{};
    uint64_t nalu_size{};  ///< Set by `hevc_decoder_config_nalu_size`.

    // Left to the stream reader.
    hevc_mastering_display_colour_volume mastering_display{};
    hevc_content_light_level_info content_light_level{};
    uint8_t preferred_transfer_characteristics{};
  } active;

  HevcSeiSets SeiSets() const { return {vps_array, sps_array, active.sps}; }
};

inline void hevc_headers_init(hevc_headers& store) { store = {}; }

/// Drops all parameter sets, SEI messages, slices and pictures, and the decoding state.
void hevc_headers_free(hevc_headers& store);

/// Each reads the set behind the header `nalu` and stores it, activating nothing. A failure changes nothing.
Result hevc_vps_read(BitstreamContext& context, const hevc_nalu& nalu, HevcVpsArray& vps_array);
Result hevc_sps_read(BitstreamContext& context, const hevc_nalu& nalu, HevcSpsArray& sps_array);
Result hevc_pps_read(BitstreamContext& context, const hevc_nalu& nalu, HevcPpsArray& pps_array);

/// Reads one NAL unit, with or without a start code. A parameter set is stored and activated with those that it
/// refers to, as far as they are stored; prefix SEI messages are appended to `active.sei`; of any other unit only the
/// header is kept, in `active.nalu`.
Result hevc_parameter_set_parse(std::span<const uint8_t> unit, hevc_headers& store);

/// Each replaces `output` with the prefix and the set's NAL unit.
Result hevc_vps_write(std::vector<uint8_t>& output, NalPrefix prefix, hevc_vps* vps);
Result hevc_sps_write(std::vector<uint8_t>& output, NalPrefix prefix, hevc_sps* sps);
Result hevc_pps_write(std::vector<uint8_t>& output, NalPrefix prefix, hevc_pps* pps);

/// Measures or writes the stored set of this type and identifier, or `active.sei` for a prefix SEI, behind a start code
/// of `start_code_kind` bytes, or none for 0. Other types have no bytes. `kBadData` when the set is not stored.
Result hevc_decoder_config_nalu(BitstreamContext& context, hevc_headers& store, uint8_t nal_unit_type, uint32_t id,
                                uint32_t start_code_kind, CodecPass::Mode mode);

inline Result hevc_decoder_config_nalu_size(BitstreamContext& context, hevc_headers& store, uint8_t nal_unit_type,
                                            uint32_t id, uint32_t start_code_kind) {
  return hevc_decoder_config_nalu(context, store, nal_unit_type, id, start_code_kind, CodecPass::Mode::kMeasure);
}

inline Result hevc_decoder_config_nalu_write(BitstreamContext& context, hevc_headers& store, uint8_t nal_unit_type,
                                             uint32_t id, uint32_t start_code_kind) {
  return hevc_decoder_config_nalu(context, store, nal_unit_type, id, start_code_kind, CodecPass::Mode::kWrite);
}

}  // namespace bitstream
