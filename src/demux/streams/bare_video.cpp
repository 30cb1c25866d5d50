/*
 * Sums picture durations into presentation times for bare MPEG video and H.264. Sequence headers
 * supply the frame duration, and picture headers or kept slices advance `running_time_`. `HandOn`
 * gives `pending_pts_` to the unit it begins and empties it, so times must be set before that
 * call.
 */
#include "demux/streams/bare_video.h"

#include "demux/streams/mpeg_video_stream.h"

namespace DMX::STREAMS {

using namespace SPL_H264;
using namespace SPL_VES;

bool DVESStream::OnVESSeqHdr(Event<VESSeqHdr>* event, SPL::SkipInfo* skip) {
  frame_duration_ = event->GetHeader()->frame_duration;
  return VESStream::OnVESSeqHdr(event, skip) && HandOn(event, skip);
}

bool DVESStream::OnVESSeqExt(Event<VESSeqExt>* event, SPL::SkipInfo* skip) {
  progressive_sequence_ = event->GetHeader()->progressive_sequence != 0;
  return VESStream::OnVESSeqExt(event, skip) && HandOn(event, skip);
}

bool DVESStream::OnVESGop(Event<VESGop>* event, SPL::SkipInfo* skip) {
  return VESStream::OnVESGop(event, skip) && HandOn(event, skip);
}

bool DVESStream::OnVESPictureHdr(Event<VESPictureHdr>* event, SPL::SkipInfo* skip) {
  const VESPictureHdr& picture = *event->GetHeader();
  // Adds the previous picture's duration and presets this one's to a plain frame, which stands
  // unless a coding extension follows. If that extension gives 600,000, the next picture starts
  // 600,000 later.
  running_time_ += std::exchange(picture_duration_, frame_duration_);
  const bool is_intra = picture.picture_coding_type == PictureType::kI;
  pending_pts_ = is_intra ? running_time_ + GetLeadingDuration(picture, frame_duration_) : SPL::kNoTime;
  return VESStream::OnVESPictureHdr(event, skip) && HandOn(event, skip);
}

bool DVESStream::OnVESPictureCodingExt(Event<VESPictureCodingExt>* event, SPL::SkipInfo* skip) {
  picture_duration_ = GetDisplayDuration(*event->GetHeader(), progressive_sequence_, frame_duration_);
  return HandOn(event, skip);
}

void DVESStream::Reset() {
  BareVideoStream::Reset();
  // `frame_duration_` survives the reset, so the first picture afterwards lies one frame in, not
  // at 0.
  picture_duration_ = frame_duration_;
  progressive_sequence_ = false;
}

bool DH264Stream::OnH264HdrSeqParSet(Event<H264HdrSeqParSet>* event, SPL::SkipInfo* skip) {
  frame_duration_ = event->GetHeader()->GetFrameDuration();
  return HandOn(event, skip);
}

bool DH264Stream::OnH264HdrSlice(Event<H264HdrSlice>* event, SPL::SkipInfo* skip) {
  const H264HdrSlice& slice = *event->GetHeader();
  if (slices_.KeepSlice(slice)) {
    // Updated before the test below, so the first B slice already goes untimed; the running time
    // advances regardless.
    b_slices_seen_ |= slice.IsBSlice();
    running_time_ += frame_duration_;
    pending_pts_ = slice.IsIntraSlice() || !b_slices_seen_ ? running_time_ : SPL::kNoTime;
  }
  return HandOn(event, skip);
}

void DH264Stream::Reset() {
  BareVideoStream::Reset();
  b_slices_seen_ = false;
  slices_.Reset();
}

}  // namespace DMX::STREAMS
