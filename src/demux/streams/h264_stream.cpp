/*
 * Adds up the running time of H.264 pictures from their headers. The helper passes each parsed
 * header on through its notify pointer, and the stream keeps the duration due to the next picture.
 * Parameter sets and timing messages set that duration, and a slice that KeepSlice accepts spends
 * it.
 */
#include "demux/streams/h264_stream.h"

#include <utility>

namespace DMX::STREAMS {

using namespace SPL_H264;

bool DStreamH264Helper::OnH264HdrSeqParSet(SPL::BaseEventParser<H264HdrSeqParSet>* event, SPL::SkipInfo*) {
  return ReportHeader(notify, &DStreamH264HelperNotify::OnSeqParSet, event);
}
bool DStreamH264Helper::OnH264HdrPictParSet(SPL::BaseEventParser<H264HdrPictParSet>* event, SPL::SkipInfo*) {
  return ReportHeader(notify, &DStreamH264HelperNotify::OnPictParSet, event);
}
bool DStreamH264Helper::OnH264HdrSEI(SPL::BaseEventParser<H264HdrSEI>* event, SPL::SkipInfo*) {
  return ReportHeader(notify, &DStreamH264HelperNotify::OnSEI, event);
}
bool DStreamH264Helper::OnH264HdrSlice(SPL::BaseEventParser<H264HdrSlice>* event, SPL::SkipInfo*) {
  return ReportHeader(notify, &DStreamH264HelperNotify::OnSlice, event);
}

DStreamH264::DStreamH264(const StreamIdentifier& id, const H264StreamDescriptor* descriptor,
                         IDataDispatcherCallback& sink, uint32_t data_offset)
    : VideoStream(*this, id, descriptor, sink, data_offset, /*primed=*/true) {}

void DStreamH264::OnSEI(const H264HdrSEI& sei) {
  if (!sei.HasPayloadType(kSeiPicTiming) || sei.pic_timing.NumClockTS == 0) return;
  // A frame duration of 400000 with a factor of 2 gives 800000.
  picture_duration_ = static_cast<int64_t>(static_cast<float>(frame_duration_) * sei.pic_timing.duration_factor);
}

void DStreamH264::OnSlice(const H264HdrSlice& slice) {
  // The exchange puts the plain frame duration back, so a timing message counts for one picture
  // only.
  if (slices_.KeepSlice(slice)) accumulated_pts_ += std::exchange(picture_duration_, frame_duration_);
}

}  // namespace DMX::STREAMS
