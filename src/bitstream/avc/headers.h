// The store of an AVC stream's parameter sets, and the calls that fill it from NAL units and write them out again.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "bitstream/avc/pps.h"
#include "bitstream/avc/sei.h"
#include "bitstream/avc/slice_header.h"
#include "bitstream/avc/sps.h"
#include "bitstream/common/nal_framing.h"

namespace bitstream {

/// Parameter sets by identifier. A set that is replaced keeps its address, so the active pointers stay good.
struct avc_headers {
  AvcSpsArray sps_array;
  AvcPpsArray pps_array;
  AvcSpsExtArray sps_ext_array;

  /// What the stream uses now, and the units read last.
  struct Active {
    avc_sps* sps = nullptr;
    avc_pps* pps = nullptr;
    uint32_t dpb_size{};  ///< Left to the stream reader.
    avc_aud aud{};
    avc_sei_list sei{};
    avc_slice_header slice{};
    avc_nalu nalu{};
    uint64_t nalu_size{};  ///< Set by `avc_decoder_config_nalu_size`.
  } active;
};

/// Drops all parameter sets and SEI messages.
void avc_headers_free(avc_headers& store);

/// Each reads the set behind the header `nalu` and stores it, activating nothing. A failure changes nothing.
Result avc_sps_read(BitstreamContext& context, const avc_nalu& nalu, avc_headers& store);
Result avc_pps_read(BitstreamContext& context, const avc_nalu& nalu, const AvcSpsArray& sps_array,
                    AvcPpsArray& pps_array);
Result avc_sps_ext_read(BitstreamContext& context, const avc_nalu& nalu, AvcSpsExtArray& sps_ext_array);

/// Reads one NAL unit, with or without a start code. A parameter set is stored and activated; of any other unit only
/// the header is kept, in `active.nalu`.
Result avc_parameter_set_read(BitstreamContext& context, avc_headers& store);
Result avc_parameter_set_parse(std::span<const uint8_t> unit, avc_headers& store);

/// Each replaces `output` with the prefix and the set's NAL unit.
Result avc_sps_write(std::vector<uint8_t>& output, NalPrefix prefix, avc_sps* sps);
Result avc_pps_write(std::vector<uint8_t>& output, NalPrefix prefix, const AvcSpsArray& sps_array, avc_pps* pps);

/// Size and write the stored set of this type and identifier behind a start code of `start_code_kind` bytes, or none
/// for 0. `kBadData` when the set is not stored.
Result avc_decoder_config_nalu_size(BitstreamContext& context, avc_headers& store, uint8_t nal_unit_type, uint32_t id,
                                    uint32_t start_code_kind);
Result avc_decoder_config_nalu_write(BitstreamContext& context, avc_headers& store, uint8_t nal_unit_type, uint32_t id,
                                     uint32_t start_code_kind);

}  // namespace bitstream
