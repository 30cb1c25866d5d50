#include "demux/streams/hevc_stream.h"

#include <array>
#include <utility>

namespace DMX::STREAMS {

using namespace SPL_HEVC;

namespace {

/// The clock ticks that a picture is shown for, by the pic_struct of its picture timing SEI (ITU-T H.265, Table E.6);
/// 1 for the reserved values.
int64_t GetPicStructTicks(uint32_t pic_struct) {
  // Frame; fields; fields in pairs; three fields; frame doubling and tripling; fields paired with others.
  constexpr std::array<int64_t, 13> kTicks = {1, 1, 1, 2, 2, 3, 3, 2, 3, 1, 1, 1, 1};
  return pic_struct < kTicks.size() ? kTicks[pic_struct] : 1;
}

}  // namespace

bool DStreamHEVCHelper::StartAccessUnit() {
  notify->OnAccessUnitStart();
  return true;
}

bool DStreamHEVCHelper::OnHEVCHdrSEI(SPL::BaseEventParser<HEVCHdrSEI>* event, SPL::SkipInfo*) {
  return ReportHeader(notify, &DStreamHEVCPes::OnSEI, event);
}
bool DStreamHEVCHelper::OnHEVCHdrSlice(SPL::BaseEventParser<HEVCHdrSlice>* event, SPL::SkipInfo*) {
  return ReportHeader(notify, &DStreamHEVCPes::OnSlice, event);
}

DStreamHEVCPes::DStreamHEVCPes(const StreamIdentifier& id, const HEVCDescriptor* descriptor,
                               IDataDispatcherCallback& sink, uint32_t data_offset)
    : VideoStream(*this, id, descriptor, sink, data_offset, /*primed=*/true) {}

void DStreamHEVCPes::OnSEI(const HEVCHdrSEI& sei) {
  // A suffix SEI belongs to the picture before it.
  if (sei.nal_unit_type != kNalPrefixSei) return;
  OnAccessUnitStart();
  if (sei.payload_type == kSeiPicTiming && sei.pic_timing.frame_field_info_present) {
    ticks_ = GetPicStructTicks(sei.pic_timing.pic_struct);
  }
}

void DStreamHEVCPes::OnSlice(const HEVCHdrSlice& slice) {
  if (!slice.first_slice_segment_in_pic_flag) return;
  OnAccessUnitStart();
  picture_duration_ = slice.frame_duration * std::exchange(ticks_, 1);
}

}  // namespace DMX::STREAMS
