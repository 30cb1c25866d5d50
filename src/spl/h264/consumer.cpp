#include "spl/h264/consumer.h"

#include "logging/parser_log.h"
#include "spl/h264/stream_descriptor.h"

namespace SPL_H264 {
namespace {

/// A unit that fails to parse leaves the current set in place.
template <class Set>
bool ReplaceFromNal(Set& current, const uint8_t* nal, uint32_t size) {
  Set set;
  if (!set.ParseNal(nal, size)) return false;
  current = set;
  return true;
}

}  // namespace

H264ParserConsumer& H264ParserConsumer::operator=(const H264ParserConsumer& other) {
  sps_.header = other.sps_.header;
  pps_.header = other.pps_.header;
  sps_map_ = other.sps_map_;
  pps_map_ = other.pps_map_;
  nal_length_size_ = other.nal_length_size_;
  return *this;
}

void H264ParserConsumer::SetStreamDescriptor(const H264StreamDescriptor& descriptor) {
  sps_.header = descriptor.sps;
  pps_.header = descriptor.pps;
  sps_map_.Clear();
  pps_map_.Clear();
  sps_map_.File(descriptor.sps);
  pps_map_.File(descriptor.pps);
  nal_length_size_ = descriptor.nal_length_size;
}

SPL::BaseEvent* H264ParserConsumer::OnSyntaxUnit(uint64_t position, const uint8_t* data, uint32_t available) {
  needs_more_data_ = false;
  H264HdrNU unit;
  if (!unit.ParseStartCode(data, available)) return nullptr;
  switch (unit.nal_unit_type) {
    case kNalSlice:
    case kNalIdrSlice:
      return OnSlice(position, data, available);
    case kNalSei:
      return OrWait(sei_.Parse(position, data, available, sps_.header), data, available);
    case kNalAccessUnitDelimiter:
      return delimiter_.Parse(position, data, available);
    case kNalSps:
      return OrWait(sps_map_.Take(sps_, position, data, available), data, available);
    case kNalPps:
      return OrWait(pps_map_.Take(pps_, position, data, available), data, available);
    case kNalFiller:
      return filler_.Parse(position, data, available);
    case kNalSubsetSps:
      return OrWait(subset_sps_map_.Take(subset_sps_, position, data, available), data, available);
    case kNalSliceExtension:
      return OnSliceExtension(position, data, available);
    case kNalPrefix:
      return prefix_.Parse(position, data, available);
    default:
      return nullptr;
  }
}

SPL::BaseEvent* H264ParserConsumer::OnSlice(uint64_t position, const uint8_t* data, uint32_t available) {
  if (!slice_.header.ParseShort(data, available)) return nullptr;
  const H264HdrPictParSet* pps = pps_map_.Find(slice_.header.pic_parameter_set_id);
  if (!pps) {
    PARSER_TRACE(L"H264ParserConsumer::OnSyntaxUnit not found PPS %d", slice_.header.pic_parameter_set_id);
    return nullptr;
  }
  const H264HdrSeqParSet* sps = sps_map_.Find(pps->seq_parameter_set_id);
  if (!sps) {
    PARSER_TRACE(L"H264ParserConsumer::OnSyntaxUnit not found SPS %d", pps->seq_parameter_set_id);
    return nullptr;
  }
  return slice_.Parse(position, data, available, *sps, *pps);
}

SPL::BaseEvent* H264ParserConsumer::OnSliceExtension(uint64_t position, const uint8_t* data, uint32_t available) {
  if (!slice_extension_.header.Parse(data, available, nullptr, nullptr)) return nullptr;
  const H264HdrPictParSet* pps = pps_map_.Find(slice_extension_.header.slice.pic_parameter_set_id);
  const H264HdrSubSetSPS* subset = pps ? subset_sps_map_.Find(pps->seq_parameter_set_id) : nullptr;
  return subset ? slice_extension_.Parse(position, data, available, &subset->sps, pps) : nullptr;
}

SPL::BaseEvent* H264ParserConsumer::OnNALUnit(uint64_t position, const uint8_t* nal, uint32_t size) {
  if (slice_.header.ParseNal(nal, size, sps_.header, pps_.header)) return slice_.Emit(position, nal, size);
  if (ReplaceFromNal(sps_.header, nal, size)) return sps_.Emit(position, nal, size);
  if (ReplaceFromNal(pps_.header, nal, size)) return pps_.Emit(position, nal, size);
  if (sps_.header.IsValid() && sei_.header.ParseNal(nal, size, sps_.header)) return sei_.Emit(position, nal, size);
  if (delimiter_.header.ParseNal(nal, size)) return delimiter_.Emit(position, nal, size);
  return nullptr;
}

}  // namespace SPL_H264
