/*
 * Keeps the format and picture values of a coded video stream, answers them as parameters, and
 * announces their changes ahead of each unit. A finished unit enters through `Present`, which
 * applies the progressive override, compares the result with the stored state, stores the new
 * values and raises the events, so a client that asks during an event reads the state kept here.
 * Free functions next to it decide when a field order counts as changed and turn the values into a
 * `VideoInfo`. Parameter ids that are not handled here go on to the base class.
 */
#include "bitstream/readers/video_reader.h"

#include <array>

namespace bitstream {
namespace {

// Indexed by parameter id, so the order must be that of the ids. The assertion below checks only
// the number of entries; two swapped fields would still compile and answer each other's ids.
constexpr std::array kFormatFields = {
    &VideoFormatInfo::width,        &VideoFormatInfo::height,       &VideoFormatInfo::aspect_num,
    &VideoFormatInfo::aspect_den,   &VideoFormatInfo::rate_num,     &VideoFormatInfo::rate_den,
    &VideoFormatInfo::luma_depth,   &VideoFormatInfo::chroma_depth, &VideoFormatInfo::chroma_format,
    &VideoFormatInfo::video_format, &VideoFormatInfo::full_range,   &VideoFormatInfo::primaries,
    &VideoFormatInfo::transfer,     &VideoFormatInfo::matrix,
};
static_assert(SR_PARAM_VIDEO_MATRIX - SR_PARAM_VIDEO_WIDTH + 1 == kFormatFields.size());

}  // namespace

std::optional<uint32_t> VideoFormatInfo::Get(uint32_t id) const {
  if (id < SR_PARAM_VIDEO_WIDTH || id > SR_PARAM_VIDEO_MATRIX) return std::nullopt;
  // The width id gives index 0 and the next id index 1, the height. The range check above keeps
  // the subtraction from wrapping.
  return this->*kFormatFields[id - SR_PARAM_VIDEO_WIDTH];
}

std::optional<uint32_t> PictureInfo::Get(uint32_t id) const {
  switch (id) {
    case SR_PARAM_PICTURE_TYPE:
      return static_cast<uint32_t>(type);
    case SR_PARAM_FIELD_MODE:
      return static_cast<uint32_t>(field_mode);
    case SR_PARAM_PICTURE_FLAGS:
      return flags;
    case SR_PARAM_PICTURE_ORDER:
      return order;
    case SR_PARAM_UNIT_SIZE:
      return unit_size;
    default:
      return std::nullopt;
  }
}

bool FieldOrderChanged(const PictureInfo& previous, const PictureInfo& current) {
  if ((previous.flags & kFieldOrderFlags) == (current.flags & kFieldOrderFlags)) return false;
  // Two progressive or two interlaced frames never report a change. Two separate fields do, as
  // does a step from a progressive to an interlaced frame, if the order flags differ and neither
  // unit repeats a field.
  if (previous.field_mode == current.field_mode &&
      (current.field_mode == FieldMode::kProgressive || current.field_mode == FieldMode::kInterlacedFrame)) {
    return false;
  }
  return !((previous.flags | current.flags) & PIC_FLAG_REPEAT_FIELD);
}

PicStruct PicStructOf(FieldMode mode, uint32_t flags) {
  constexpr int32_t kThreeFields = 0x100;
  if (mode != FieldMode::kInterlacedFrame && mode != FieldMode::kField) return E_PIC_STRUCT_PROGRESSIVE;
  int32_t bits = E_PIC_STRUCT_INTERLACED_FRAME;
  if (mode == FieldMode::kField) {
    // The top flag is tested first, so it wins if both are set.
    bits = flags & PIC_FLAG_TOP_FIELD      ? E_PIC_STRUCT_FIELD_TOP
           : flags & PIC_FLAG_BOTTOM_FIELD ? E_PIC_STRUCT_FIELD_BOT
                                           : E_PIC_STRUCT_INTERLACED_FIELD;
  }
  // A field that is neither top nor bottom has no order of its own.
  const bool bottom_first = bits != E_PIC_STRUCT_INTERLACED_FIELD && (flags & PIC_FLAG_BOTTOM_FIELD_FIRST) &&
                            !(flags & PIC_FLAG_TOP_FIELD_FIRST);
  // Bottom first needs its flag alone: with both order flags, or neither, the result is top field
  // first.
  bits |= bottom_first ? E_PIC_STRUCT_INTERLACED_BFF : E_PIC_STRUCT_INTERLACED_TFF;
  if (flags & PIC_FLAG_REPEAT_FIELD) bits |= kThreeFields;
  return static_cast<PicStruct>(bits);
}

void FillVideoInfo(VideoInfo& info, const VideoFormatInfo& format, const PictureInfo& picture) {
  const auto number = [](uint32_t value) { return static_cast<int32_t>(value); };
  info.width = number(format.width);
  info.height = number(format.height);
  info.aspect = {number(format.aspect_num), number(format.aspect_den)};
  // Both depths come from the luma depth without bit 7, so 0x8A gives 10; `format.chroma_depth` is
  // not used.
  info.framerate = {number(format.rate_num), number(format.rate_den)};
  // A pixel format has one depth only.
  info.luma_depth = info.chroma_depth = number(format.luma_depth & 0x7F);
  // The low two bits are the chroma format and bit 2 is the colour format: 5 splits into 1 and 1.
  // `PlanarFormat` below gets both the layout and the depth unmasked.
  info.chroma_format = number(format.chroma_format & 3);
  info.color_format = number(format.chroma_format >> 2 & 1);
  info.pixel_format = PlanarFormat(static_cast<ColorLayout>(format.chroma_format), format.luma_depth);
  info.SetSignalType(format.video_format, format.full_range, format.primaries, format.transfer, format.matrix);
  info.pic_struct = PicStructOf(picture.field_mode, picture.flags);
}

void ApplyProgressiveOverride(ProgressiveOverride override, PictureInfo& picture, bool interlaced_frame_may_pass) {
  // `kEverything` ignores `interlaced_frame_may_pass`; only the interlaced-frame mode honours it.
  const bool applies = override == ProgressiveOverride::kEverything ||
                       (override == ProgressiveOverride::kInterlacedFrames &&
                        picture.field_mode == FieldMode::kInterlacedFrame && interlaced_frame_may_pass);
  if (!applies) return;
  picture.field_mode = FieldMode::kProgressive;
  picture.flags &= ~kFieldFlags;
}

Result VideoReader::SetParamI32(uint32_t id, uint32_t value) {
  if (id == SR_PARAM_PROGRESSIVE_OVERRIDE) return Keep(override_, value);
  return WithClientValues::SetParamI32(id, value);
}

Result VideoReader::SetParamPair(uint32_t id, uint64_t first, uint64_t second) {
  if (id == SR_PARAM_CLIENT_UNIT && traits_.client_units) {
    // Only a view is stored, so the client's bytes must stay valid until the reader has used them.
    client_unit_ = BytesFromParam(first, second);
    return kOk;
  }
  return WithClientValues::SetParamPair(id, first, second);
}

Result VideoReader::GetParamI32(uint32_t id, uint32_t& value) {
  if (id == SR_PARAM_PROGRESSIVE_OVERRIDE) return Answer(value, static_cast<uint32_t>(override_));
  if (const auto kept = format_.Get(id)) return Answer(value, *kept);
  if (const auto kept = picture_.Get(id)) return Answer(value, *kept);
  return WithClientValues::GetParamI32(id, value);
}

Result VideoReader::GetParamI64(uint32_t id, uint64_t& value) {
  if (id == SR_PARAM_UNIT_TIME) return Answer(value, unit_time_);
  return WithClientValues::GetParamI64(id, value);
}

int32_t VideoReader::Present(const VideoFormatInfo& format, PictureInfo picture, std::span<const uint8_t> unit,
                             int64_t time, bool interlaced_frame_may_pass, bool format_changed) {
  // Applied before any comparison, so the events and the stored picture reflect the overridden
  // mode. `picture` is a copy, and the caller's values stay as they were.
  ApplyProgressiveOverride(override_, picture, interlaced_frame_may_pass);
  if (!traits_.time_at_delivery) unit_time_ = time;
  int32_t answer = 0;
  // Returns true when the presentation must stop. A reset by the client stops it whatever the
  // refusal trait says.
  const auto raise = [&](uint32_t event) {
    last_event_ = event;
    answer = Raise(event);
    if (ResetByClient()) return true;
    switch (traits_.refusal) {
      case Traits::Refusal::kNone:
        return false;
      case Traits::Refusal::kNegative:
        return answer < 0;
      case Traits::Refusal::kNonZero:
        return answer != 0;
    }
    return false;
  };
  if (format != format_ || format_changed) {
    // Stored before the event, so the client reads the new format while handling it. The picture
    // values are still those of the unit before. If the client refuses here, the format stays
    // stored and is not announced again for an equal one, while the picture state remains
    // untouched.
    format_ = format;
    if (raise(SR_EVENT_FORMAT_CHANGED)) return answer;
  }
  // The copy is needed because the next line overwrites `previous_`, and both comparisons below
  // need the old values.
  const PictureInfo previous = previous_;
  picture_ = previous_ = picture;
  if (picture.field_mode != previous.field_mode && raise(SR_EVENT_PIC_STRUCT_CHANGED)) return answer;
  if (FieldOrderChanged(previous, picture) && raise(SR_EVENT_FIELD_ORDER_CHANGED)) return answer;
  if (unit.empty()) return answer;
  // With `time_at_delivery` this is the first update, so the change events above still answered
  // the earlier time.
  unit_time_ = time;
  // Set by hand because delivery does not go through `raise`.
  last_event_ = SR_EVENT_HAVE_DATA;
  return Deliver(unit, time);
}

int32_t VideoReader::RaiseSyntaxEvent(uint32_t event) {
  // Cleared first, so that a unit set during an earlier event is not taken as the answer to this
  // one.
  client_unit_ = {};
  return Raise(event);
}

}  // namespace bitstream
