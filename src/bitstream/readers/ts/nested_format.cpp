#include "bitstream/readers/ts/nested_format.h"

namespace bitstream::stream_reader::ts {
namespace {

/// Asks for parameters up to the first refusal.
class Questions {
 public:
  explicit Questions(Params& reader) : reader_(reader) {}

  int32_t operator()(uint32_t id) {
    uint32_t value = 0;
    answering_ = answering_ && reader_.GetParamI32(id, value) == kOk;
    return answering_ ? static_cast<int32_t>(value) : 0;
  }

 private:
  Params& reader_;
  bool answering_ = true;
};

PicStruct PicStructOf(FieldMode mode, uint32_t flags) {
  constexpr int32_t kThreeFields = 0x100;
  if (mode != FieldMode::kInterlacedFrame && mode != FieldMode::kField) return E_PIC_STRUCT_PROGRESSIVE;
  int32_t bits = E_PIC_STRUCT_INTERLACED_FRAME;
  if (mode == FieldMode::kField) {
    bits = flags & PIC_FLAG_TOP_FIELD      ? E_PIC_STRUCT_FIELD_TOP
           : flags & PIC_FLAG_BOTTOM_FIELD ? E_PIC_STRUCT_FIELD_BOT
                                           : E_PIC_STRUCT_INTERLACED_FIELD;
  }
  // A field that is neither top nor bottom has no order of its own.
  const bool bottom_first = bits != E_PIC_STRUCT_INTERLACED_FIELD && (flags & PIC_FLAG_BOTTOM_FIELD_FIRST) &&
                            !(flags & PIC_FLAG_TOP_FIELD_FIRST);
  bits |= bottom_first ? E_PIC_STRUCT_INTERLACED_BFF : E_PIC_STRUCT_INTERLACED_TFF;
  if (flags & PIC_FLAG_REPEAT_FIELD) bits |= kThreeFields;
  return static_cast<PicStruct>(bits);
}

}  // namespace

void DescribeVideo(Params& reader, VideoInfo& info) {
  Questions format(reader);
  info.width = format(SR_PARAM_VIDEO_WIDTH);
  info.height = format(SR_PARAM_VIDEO_HEIGHT);
  info.aspect = {format(SR_PARAM_VIDEO_ASPECT_NUM), format(SR_PARAM_VIDEO_ASPECT_DEN)};
  info.framerate = {format(SR_PARAM_VIDEO_RATE_NUM), format(SR_PARAM_VIDEO_RATE_DEN)};
  const int32_t depth = format(SR_PARAM_VIDEO_LUMA_DEPTH);
  format(SR_PARAM_VIDEO_CHROMA_DEPTH);  // A pixel format has one depth only.
  const int32_t layout = format(SR_PARAM_VIDEO_CHROMA_FORMAT);
  info.luma_depth = info.chroma_depth = depth & 0x7F;
  info.chroma_format = layout & 3;
  info.color_format = layout >> 2 & 1;
  info.pixel_format = PlanarFormat(static_cast<ColorLayout>(layout), depth);

  const int32_t video_format = format(SR_PARAM_VIDEO_FORMAT);
  const int32_t full_range = format(SR_PARAM_VIDEO_FULL_RANGE);
  const int32_t primaries = format(SR_PARAM_VIDEO_PRIMARIES);
  const int32_t transfer = format(SR_PARAM_VIDEO_TRANSFER);
  info.SetSignalType(video_format, full_range, primaries, transfer, format(SR_PARAM_VIDEO_MATRIX));

  Questions picture(reader);
  picture(SR_PARAM_PICTURE_TYPE);  // Refused while there is no picture.
  const auto mode = static_cast<FieldMode>(picture(SR_PARAM_FIELD_MODE));
  info.pic_struct = PicStructOf(mode, picture(SR_PARAM_PICTURE_FLAGS));
}

AudioInfo DescribeAudio(Params& reader, MediaFormat format) {
  Questions ask(reader);
  return {.sample_rate = ask(SR_PARAM_AUDIO_SAMPLE_RATE),
          .sample_format = format,
          .channel_count = ask(SR_PARAM_AUDIO_CHANNELS)};
}

}  // namespace bitstream::stream_reader::ts
