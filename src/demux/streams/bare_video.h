// The bare video streams whose pictures get times made from their frame durations. All times are in 100 ns.
#pragma once

#include <cstdint>

#include "demux/streams/bare_stream.h"
#include "spl/h264/state_slices.h"
#include "spl/h264/stream.h"
#include "spl/vc1/stream.h"
#include "spl/ves/stream.h"

namespace DMX::STREAMS {

template <class Codec, OutputType kType>
class BareVideoStream : public BareStream<Codec, StreamCategory::kVideo, kType> {
 public:
  /// Holds until the stream tells its own.
  void SetFrameDuration(int64_t duration) { frame_duration_ = duration; }

  void Reset() override {
    BareStream<Codec, StreamCategory::kVideo, kType>::Reset();
    running_time_ = 0;
  }

 protected:
  template <class Hdr>
  using Event = SPL::BaseEventParser<Hdr>;

  int64_t frame_duration_ = 0;
  int64_t running_time_ = 0;  ///< The durations summed up to the last picture.
};

/// Only I pictures have a time.
class DVESStream final : public BareVideoStream<SPL_VES::VESStream, OutputType::kMpegVideo> {
 public:
  bool OnVESSeqHdr(Event<SPL_VES::VESSeqHdr>* event, SPL::SkipInfo* skip) override;
  bool OnVESSeqExt(Event<SPL_VES::VESSeqExt>* event, SPL::SkipInfo* skip) override;
  bool OnVESGop(Event<SPL_VES::VESGop>* event, SPL::SkipInfo* skip) override;
  bool OnVESPictureHdr(Event<SPL_VES::VESPictureHdr>* event, SPL::SkipInfo* skip) override;
  bool OnVESPictureCodingExt(Event<SPL_VES::VESPictureCodingExt>* event, SPL::SkipInfo* skip) override;
  void Reset() override;

 private:
  int64_t picture_duration_ = 0;  // of the last picture
  bool progressive_sequence_ = false;
};

/// Every picture has a time until B slices show that the order is not that of display; then only intra pictures.
class DH264Stream final : public BareVideoStream<SPL_H264::H264Stream, OutputType::kH264> {
 public:
  bool OnH264HdrSeqParSet(Event<SPL_H264::H264HdrSeqParSet>* event, SPL::SkipInfo* skip) override;
  bool OnH264HdrSlice(Event<SPL_H264::H264HdrSlice>* event, SPL::SkipInfo* skip) override;
  bool OnH264HdrPictParSet(Event<SPL_H264::H264HdrPictParSet>* event, SPL::SkipInfo* skip) override {
    return HandOn(event, skip);
  }
  bool OnH264HdrSEI(Event<SPL_H264::H264HdrSEI>* event, SPL::SkipInfo* skip) override { return HandOn(event, skip); }
  bool OnH264HdrAccessUD(Event<SPL_H264::H264HdrAccessUD>* event, SPL::SkipInfo* skip) override {
    return HandOn(event, skip);
  }
  bool OnH264HdrFiller(Event<SPL_H264::H264HdrFiller>* event, SPL::SkipInfo* skip) override {
    return HandOn(event, skip);
  }
  void Reset() override;

 private:
  bool b_slices_seen_ = false;
  SPL_H264::H264StateSlices slices_;
};

/// Every picture has a time.
class DVC1Stream final : public BareVideoStream<SPL_VC1::VC1Stream, OutputType::kVc1> {
 public:
  bool OnVC1HdrSequenceLayer(Event<SPL_VC1::VC1HdrSequenceLayer>* event, SPL::SkipInfo* skip) override {
    return HandOn(event, skip);
  }
  bool OnVC1HdrEntryPoint(Event<SPL_VC1::VC1HdrEntryPoint>* event, SPL::SkipInfo* skip) override {
    return HandOn(event, skip);
  }
  bool OnVC1HdrPictureLayer(Event<SPL_VC1::VC1HdrPictureLayer>* event, SPL::SkipInfo* skip) override {
    pending_pts_ = running_time_ += frame_duration_;
    return HandOn(event, skip);
  }
};

}  // namespace DMX::STREAMS
