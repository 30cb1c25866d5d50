/*
 * Adds up the running time of MPEG video from picture headers and time stamps. Each counted
 * picture adds a frame duration to a pending sum, which its coding extension then corrects for
 * repeated fields or frames. The pending sum moves into the running time at the next time stamp,
 * and the first picture after that becomes the new anchor.
 */
#include "demux/streams/mpeg_video_stream.h"

#include <utility>

namespace DMX::STREAMS {

using namespace SPL_VES;

int64_t GetDisplayDuration(const VESPictureCodingExt& picture, bool progressive_sequence, int64_t frame_duration) {
  if (!picture.progressive_frame || !picture.repeat_first_field) return frame_duration;
  // Three fields are shown in place of two: 400000 becomes 600000.
  if (!progressive_sequence) return frame_duration * 3 / 2;
  // In a progressive sequence whole frames repeat, so 400000 becomes 1200000 or 800000.
  return frame_duration * (picture.top_field_first ? 3 : 2);
}

bool DStreamVESHelper::OnVESSeqHdr(SPL::BaseEventParser<VESSeqHdr>* event, SPL::SkipInfo*) {
  return ReportHeader(notify, &DStreamVESHelperNotify::OnSeqHdr, event);
}
bool DStreamVESHelper::OnVESSeqExt(SPL::BaseEventParser<VESSeqExt>* event, SPL::SkipInfo*) {
  return ReportHeader(notify, &DStreamVESHelperNotify::OnSeqExt, event);
}
bool DStreamVESHelper::OnVESPictureHdr(SPL::BaseEventParser<VESPictureHdr>* event, SPL::SkipInfo*) {
  return ReportHeader(notify, &DStreamVESHelperNotify::OnPictureHdr, event);
}
bool DStreamVESHelper::OnVESPictureCodingExt(SPL::BaseEventParser<VESPictureCodingExt>* event, SPL::SkipInfo*) {
  return ReportHeader(notify, &DStreamVESHelperNotify::OnPictureCodingExt, event);
}

DStreamVES::DStreamVES(const StreamIdentifier& id, const VESStreamDetector* descriptor, IDataDispatcherCallback& sink,
                       uint32_t data_offset)
    : VideoStream(*this, id, descriptor, sink, data_offset, /*primed=*/false) {}

void DStreamVES::OnTimestamp() {
  // Taking the sum and zeroing it in one step counts each duration once.
  accumulated_pts_ += std::exchange(timing_.pending_duration, 0);
  timing_.new_time_stamp = true;
}

void DStreamVES::OnPictureHdr(const VESPictureHdr& header) {
  timing_.current_reference = header.temporal_reference;
  // Only the first picture after a time stamp enters here, since the flag is cleared as it is
  // read.
  if (std::exchange(timing_.new_time_stamp, false)) {
    timing_.anchor_reference = header.temporal_reference;
    accumulated_pts_ += GetLeadingDuration(header, timing_.frame_duration);
  }
  if (timing_.Counts()) timing_.pending_duration += timing_.frame_duration;
}

void DStreamVES::OnPictureCodingExt(const VESPictureCodingExt& header) {
  if (!timing_.Counts()) return;
  // The picture header has already added one frame, so only the difference is added: 200000 for a
  // picture of 600000 at a frame duration of 400000. A picture without this extension keeps its
  // single frame.
  timing_.pending_duration +=
      GetDisplayDuration(header, timing_.progressive_sequence, timing_.frame_duration) - timing_.frame_duration;
}

}  // namespace DMX::STREAMS
