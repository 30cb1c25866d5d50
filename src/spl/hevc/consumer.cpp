/*
 * Sorts HEVC NAL units by type and parses each into the slot for its kind. Parameter sets also go
 * through the maps, from which a slice finds its PPS, then that one's SPS, then that one's VPS, so
 * all three must be filed before the slice arrives.
 */
#include "spl/hevc/consumer.h"

#include "spl/hevc/stream_descriptor.h"

namespace SPL_HEVC {

HEVCParserConsumer& HEVCParserConsumer::operator=(const HEVCParserConsumer& other) {
  vps_map_ = other.vps_map_;
  sps_map_ = other.sps_map_;
  pps_map_ = other.pps_map_;
  return *this;
}

void HEVCParserConsumer::SetStreamDescriptor(const HEVCDescriptor& descriptor) {
  vps_map_.File(descriptor.vps);
  sps_map_.File(descriptor.sps);
  pps_map_.File(descriptor.pps);
}

SPL::BaseEvent* HEVCParserConsumer::OnSyntaxUnit(uint64_t position, const uint8_t* data, uint32_t available) {
  // Cleared first, so that a wait left by an earlier unit does not carry over.
  needs_more_data_ = false;
  HEVCNalUnit unit;
  if (!unit.ParseHeader(data, available)) return nullptr;
  switch (unit.nal_unit_type) {
    case kNalVps:
      return OrWait(vps_map_.Take(vps_, position, data, available), data, available);
    case kNalSps:
      return OrWait(sps_map_.Take(sps_, position, data, available), data, available);
    case kNalPps:
      return OrWait(pps_map_.Take(pps_, position, data, available), data, available);
    case kNalAccessUnitDelimiter:
      return delimiter_.Parse(position, data, available);
    case kNalPrefixSei:
    case kNalSuffixSei:
      return sei_.Parse(position, data, available, sps_.header);
    default:
      // Other unit types land here too; ParseStart turns away those that are not slices.
      return OnSlice(position, data, available);
  }
}

SPL::BaseEvent* HEVCParserConsumer::OnSlice(uint64_t position, const uint8_t* data, uint32_t available) {
  if (!slice_.header.ParseStart(data, available)) return nullptr;
  const HEVCHdrPPS* pps = pps_map_.Find(slice_.header.slice_pic_parameter_set_id);
  const HEVCHdrSPS* sps = pps ? sps_map_.Find(pps->pps_seq_parameter_set_id) : nullptr;
  const HEVCHdrVPS* vps = sps ? vps_map_.Find(sps->sps_video_parameter_set_id) : nullptr;
  // A failed lookup makes the later ones null, so this one test covers all three sets.
  if (!vps) return nullptr;
  return slice_.Parse(position, data, available, *sps, *pps, vps);
}

}  // namespace SPL_HEVC
