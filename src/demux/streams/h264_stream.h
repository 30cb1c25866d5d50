// H.264 in PES packets, with the running time that its pictures add up to.
#pragma once

#include <cstdint>

#include "demux/streams/video_stream.h"
#include "spl/h264/state_slices.h"
#include "spl/h264/stream.h"
#include "spl/h264/stream_descriptor.h"

namespace DMX::STREAMS {

/// The H.264 stream of the codec's parser: it hands parameter sets, SEI and slices to `notify` in place of keeping
/// them.
class DStreamH264Helper final : public SPL_H264::H264Stream {
 public:
  /// What the helper reports to; each does nothing unless overridden.
  class DStreamH264HelperNotify {
   public:
    virtual void OnSeqParSet(const SPL_H264::H264HdrSeqParSet& /*sps*/) {}
    virtual void OnPictParSet(const SPL_H264::H264HdrPictParSet& /*pps*/) {}
    virtual void OnSlice(const SPL_H264::H264HdrSlice& /*slice*/) {}
    virtual void OnSEI(const SPL_H264::H264HdrSEI& /*sei*/) {}

   protected:
    ~DStreamH264HelperNotify() = default;
  };

  bool OnH264HdrSeqParSet(SPL::BaseEventParser<SPL_H264::H264HdrSeqParSet>* event, SPL::SkipInfo*) override;
  bool OnH264HdrPictParSet(SPL::BaseEventParser<SPL_H264::H264HdrPictParSet>* event, SPL::SkipInfo*) override;
  bool OnH264HdrSEI(SPL::BaseEventParser<SPL_H264::H264HdrSEI>* event, SPL::SkipInfo*) override;
  bool OnH264HdrSlice(SPL::BaseEventParser<SPL_H264::H264HdrSlice>* event, SPL::SkipInfo*) override;

  DStreamH264HelperNotify* notify = nullptr;
};

class DStreamH264 final : public VideoStream<SPL_H264::H264Parser, SPL_H264::H264ParserConsumer, DStreamH264Helper>,
                          public DStreamH264Helper::DStreamH264HelperNotify {
 public:
  DStreamH264(const StreamIdentifier& id, const SPL_H264::H264StreamDescriptor* descriptor,
              IDataDispatcherCallback& sink, uint32_t data_offset);

  /// The picture whose first slice comes next lasts a frame of this SPS, unless a timing message has already said
  /// otherwise; so a stream's first picture counts at its own rate, not at an assumed one.
  void OnSeqParSet(const SPL_H264::H264HdrSeqParSet& sps) override {
    const int64_t duration = sps.GetFrameDuration();
    if (picture_duration_ == frame_duration_) picture_duration_ = duration;
    frame_duration_ = duration;
  }
  void OnSEI(const SPL_H264::H264HdrSEI& sei) override;
  /// The consumer reports no slice whose SPS it lacks.
  void OnSlice(const SPL_H264::H264HdrSlice& slice) override;

 private:
  void ResetParsing() override { frame_duration_ = picture_duration_ = kAssumedFrameDuration; }

  int64_t frame_duration_ = kAssumedFrameDuration;
  int64_t picture_duration_ = kAssumedFrameDuration;  // of the picture whose first slice comes next
  SPL_H264::H264StateSlices slices_;
};

}  // namespace DMX::STREAMS
