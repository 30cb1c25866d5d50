#include "bitstream/readers/ts/nested_format.h"

#include "bitstream/readers/video_reader.h"

namespace bitstream::stream_reader::ts {
namespace {

/// Asks for parameters up to the first refusal.
class Questions {
 public:
  explicit Questions(Params& reader) : reader_(reader) {}

  uint32_t operator()(uint32_t id) {
    uint32_t value = 0;
    answering_ = answering_ && reader_.GetParamI32(id, value) == kOk;
    return answering_ ? value : 0;
  }

 private:
  Params& reader_;
  bool answering_ = true;
};

}  // namespace

void DescribeVideo(Params& reader, VideoInfo& info) {
  Questions format(reader);
  const VideoFormatInfo summary{
      .width = format(SR_PARAM_VIDEO_WIDTH),
      .height = format(SR_PARAM_VIDEO_HEIGHT),
      .aspect_num = format(SR_PARAM_VIDEO_ASPECT_NUM),
      .aspect_den = format(SR_PARAM_VIDEO_ASPECT_DEN),
      .rate_num = format(SR_PARAM_VIDEO_RATE_NUM),
      .rate_den = format(SR_PARAM_VIDEO_RATE_DEN),
      .luma_depth = format(SR_PARAM_VIDEO_LUMA_DEPTH),
      .chroma_depth = format(SR_PARAM_VIDEO_CHROMA_DEPTH),
      .chroma_format = format(SR_PARAM_VIDEO_CHROMA_FORMAT),
      .video_format = format(SR_PARAM_VIDEO_FORMAT),
      .full_range = format(SR_PARAM_VIDEO_FULL_RANGE),
      .primaries = format(SR_PARAM_VIDEO_PRIMARIES),
      .transfer = format(SR_PARAM_VIDEO_TRANSFER),
      .matrix = format(SR_PARAM_VIDEO_MATRIX),
  };
  Questions picture(reader);
  picture(SR_PARAM_PICTURE_TYPE);  // Refused while there is no picture.
  const auto mode = static_cast<FieldMode>(picture(SR_PARAM_FIELD_MODE));
  FillVideoInfo(info, summary, {.field_mode = mode, .flags = picture(SR_PARAM_PICTURE_FLAGS)});
}

AudioInfo DescribeAudio(Params& reader, MediaFormat format) {
  Questions ask(reader);
  const auto sample_rate = static_cast<int32_t>(ask(SR_PARAM_AUDIO_SAMPLE_RATE));
  return {.sample_rate = sample_rate,
          .sample_format = format,
          .channel_count = static_cast<int32_t>(ask(SR_PARAM_AUDIO_CHANNELS))};
}

}  // namespace bitstream::stream_reader::ts
