/*
 * Turns a reader's numbered parameters into format structures. The functions ask through
 * Questions, which passes ids on until one GetParamI32 gives something other than kOk, and from
 * then on returns 0 without calling the reader. The order of the ids therefore decides which
 * fields survive a refusal.
 */
#include "bitstream/readers/ts/nested_format.h"

namespace bitstream::stream_reader::ts {
namespace {

/// Asks for parameters up to the first refusal.
class Questions {
 public:
  explicit Questions(Params& reader) : reader_(reader) {}

  uint32_t operator()(uint32_t id) {
    uint32_t value = 0;
    if (result_ == kOk) result_ = reader_.GetParamI32(id, value);
    // Drops whatever a refusing reader may have written to the value.
    return result_ == kOk ? value : 0;
  }
  Result result() const { return result_; }

 private:
  Params& reader_;
  Result result_ = kOk;
};

}  // namespace

Result ReadVideoFormatInfo(Params& reader, VideoFormatInfo& format) {
  Questions ask(reader);
  // Braced initialisers are evaluated from left to right, so the questions go out in field order.
  // If the reader refuses the chroma depth, width to luma depth are kept and all later fields are
  // 0.
  format = {
      .width = ask(SR_PARAM_VIDEO_WIDTH),
      .height = ask(SR_PARAM_VIDEO_HEIGHT),
      .aspect_num = ask(SR_PARAM_VIDEO_ASPECT_NUM),
      .aspect_den = ask(SR_PARAM_VIDEO_ASPECT_DEN),
      .rate_num = ask(SR_PARAM_VIDEO_RATE_NUM),
      .rate_den = ask(SR_PARAM_VIDEO_RATE_DEN),
      .luma_depth = ask(SR_PARAM_VIDEO_LUMA_DEPTH),
      .chroma_depth = ask(SR_PARAM_VIDEO_CHROMA_DEPTH),
      .chroma_format = ask(SR_PARAM_VIDEO_CHROMA_FORMAT),
      .video_format = ask(SR_PARAM_VIDEO_FORMAT),
      .full_range = ask(SR_PARAM_VIDEO_FULL_RANGE),
      .primaries = ask(SR_PARAM_VIDEO_PRIMARIES),
      .transfer = ask(SR_PARAM_VIDEO_TRANSFER),
      .matrix = ask(SR_PARAM_VIDEO_MATRIX),
  };
  return ask.result();
}

void DescribeVideo(Params& reader, VideoInfo& info) {
  VideoFormatInfo format;
  ReadVideoFormatInfo(reader, format);
  // A fresh start, so a refused format parameter does not silence the picture's. A refused picture
  // type makes both the mode and the flags 0.
  Questions picture(reader);
  picture(SR_PARAM_PICTURE_TYPE);  // Refused while there is no picture.
  const auto mode = static_cast<FieldMode>(picture(SR_PARAM_FIELD_MODE));
  FillVideoInfo(info, format, {.field_mode = mode, .flags = picture(SR_PARAM_PICTURE_FLAGS)});
}

AudioInfo DescribeAudio(Params& reader, MediaFormat format) {
  Questions ask(reader);
  // Asked first: a refused sample rate leaves the channel count 0 as well.
  const auto sample_rate = static_cast<int32_t>(ask(SR_PARAM_AUDIO_SAMPLE_RATE));
  return {.sample_rate = sample_rate,
          .sample_format = format,
          .channel_count = static_cast<int32_t>(ask(SR_PARAM_AUDIO_CHANNELS))};
}

}  // namespace bitstream::stream_reader::ts
