// MPEG-1/2 video in PES packets, with the running time that its picture headers add up to.
#pragma once

#include <cstdint>

#include "demux/streams/video_stream.h"
#include "spl/ves/consumer.h"
#include "spl/ves/stream.h"

namespace DMX::STREAMS {

/// How long a picture is shown, with the fields or frames that it repeats (ISO/IEC 13818-2, 6.3.10).
int64_t GetDisplayDuration(const SPL_VES::VESPictureCodingExt& picture, bool progressive_sequence,
                           int64_t frame_duration);

/// The time of the one or two B pictures that are sent behind this picture and shown before it; else 0.
inline int64_t GetLeadingDuration(const SPL_VES::VESPictureHdr& picture, int64_t frame_duration) {
  return picture.temporal_reference <= 2 ? picture.temporal_reference * frame_duration : 0;
}

/// The MPEG video stream of the codec's parser: it hands four kinds of header to `notify` in place of keeping them.
class DStreamVESHelper final : public SPL_VES::VESStream {
 public:
  /// What the helper reports to; each does nothing unless overridden.
  class DStreamVESHelperNotify {
   public:
    virtual void OnSeqHdr(const SPL_VES::VESSeqHdr& /*header*/) {}
    virtual void OnSeqExt(const SPL_VES::VESSeqExt& /*header*/) {}
    virtual void OnPictureHdr(const SPL_VES::VESPictureHdr& /*header*/) {}
    virtual void OnPictureCodingExt(const SPL_VES::VESPictureCodingExt& /*header*/) {}

   protected:
    ~DStreamVESHelperNotify() = default;
  };

  bool OnVESSeqHdr(SPL::BaseEventParser<SPL_VES::VESSeqHdr>* event, SPL::SkipInfo*) override;
  bool OnVESSeqExt(SPL::BaseEventParser<SPL_VES::VESSeqExt>* event, SPL::SkipInfo*) override;
  bool OnVESPictureHdr(SPL::BaseEventParser<SPL_VES::VESPictureHdr>* event, SPL::SkipInfo*) override;
  bool OnVESPictureCodingExt(SPL::BaseEventParser<SPL_VES::VESPictureCodingExt>* event, SPL::SkipInfo*) override;

  DStreamVESHelperNotify* notify = nullptr;
};

class DStreamVES final : public VideoStream<SPL_VES::VESParser, SPL_VES::VESParserConsumer, DStreamVESHelper>,
                         public DStreamVESHelper::DStreamVESHelperNotify {
 public:
  DStreamVES(const StreamIdentifier& id, const SPL_VES::VESStreamDetector* descriptor, IDataDispatcherCallback& sink,
             uint32_t data_offset);

  void OnSeqHdr(const SPL_VES::VESSeqHdr& header) override { timing_.frame_duration = header.frame_duration; }
  void OnSeqExt(const SPL_VES::VESSeqExt& header) override {
    timing_.progressive_sequence = header.progressive_sequence != 0;
  }
  void OnPictureHdr(const SPL_VES::VESPictureHdr& header) override;
  void OnPictureCodingExt(const SPL_VES::VESPictureCodingExt& header) override;

 private:
  struct Timing {
    bool progressive_sequence = false;
    int64_t frame_duration = kAssumedFrameDuration;
    bool new_time_stamp = false;    ///< The first picture behind a PTS is still to come.
    int32_t current_reference = 0;  ///< temporal_reference of the last picture.
    int32_t anchor_reference = 0;   ///< That of the first picture behind the last PTS.
    int64_t pending_duration = 0;   ///< Of the pictures since the last PTS.

    /// A picture that is shown before the anchor lies before its PTS.
    bool Counts() const { return current_reference >= anchor_reference; }
  };

  void OnTimestamp() override;
  void ResetParsing() override { timing_ = {}; }

  Timing timing_;
};

}  // namespace DMX::STREAMS
