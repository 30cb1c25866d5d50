/*
 * Collects units in one buffer until the next frame starts, then checks the finished frame,
 * reports a changed format and delivers the payload. The header is read as soon as enough bytes
 * have come, but the codestreams only at delivery. Handlers may reset the parser from within an
 * event, so the state is checked again after events that are followed by more work.
 */
#include "bitstream/jpegxs/jxes_parser.h"

#include <optional>
#include <utility>

namespace bitstream {
namespace {

// A stored 0 is reported as 2, the code for unspecified.
uint32_t CodedColour(int32_t stored) { return stored ? stored : JxesHeader::kUnspecifiedColour; }

uint32_t PictureFlags(PicStruct pic_struct) {
  if (pic_struct == E_PIC_STRUCT_FRAME_TFF) return PIC_FLAG_KEY | PIC_FLAG_TOP_FIELD_FIRST;
  return PIC_FLAG_KEY | (pic_struct == E_PIC_STRUCT_FRAME_BFF ? PIC_FLAG_BOTTOM_FIELD_FIRST : 0);
}

std::optional<uint32_t> VideoParam(const VideoInfo& video, uint32_t id) {
  const bool interlaced = video.pic_struct & E_PIC_STRUCT_INTERLACED;
  // The identity matrix is itself coded as 0, so it has to bypass `CodedColour`, which would turn
  // that into 2.
  const std::pair<uint32_t, uint32_t> values[] = {
      {SR_PARAM_VIDEO_WIDTH, video.width},
      {SR_PARAM_VIDEO_HEIGHT, video.height},
      {SR_PARAM_VIDEO_ASPECT_NUM, video.aspect.num},
      {SR_PARAM_VIDEO_ASPECT_DEN, video.aspect.den},
      {SR_PARAM_VIDEO_RATE_NUM, video.framerate.num},
      {SR_PARAM_VIDEO_RATE_DEN, video.framerate.den},
      {SR_PARAM_VIDEO_LUMA_DEPTH, video.luma_depth},
      {SR_PARAM_VIDEO_CHROMA_DEPTH, video.chroma_depth},
      {SR_PARAM_VIDEO_CHROMA_FORMAT, video.chroma_format},
      {SR_PARAM_VIDEO_FORMAT, video.video_format},
      {SR_PARAM_VIDEO_FULL_RANGE, video.full_range},
      {SR_PARAM_VIDEO_PRIMARIES, CodedColour(video.colour_primaries)},
      {SR_PARAM_VIDEO_TRANSFER, CodedColour(video.transfer_characteristics)},
      {SR_PARAM_VIDEO_MATRIX, video.matrix_coeffs == E_MATRIX_COEFFS_IDENTITY ? 0 : CodedColour(video.matrix_coeffs)},
      {SR_PARAM_PICTURE_TYPE, static_cast<uint32_t>(PictureType::kI)},
      {SR_PARAM_FIELD_MODE, static_cast<uint32_t>(interlaced ? FieldMode::kInterlacedFrame : FieldMode::kProgressive)},
      {SR_PARAM_PICTURE_FLAGS, PictureFlags(video.pic_struct)},
      {SR_PARAM_PICTURE_ORDER, 0},
      {SR_PARAM_DPB_DEPTH, 0},
  };
  for (const auto& [known, value] : values) {
    if (known == id) return value;
  }
  return std::nullopt;
}

}  // namespace

JxesParser::JxesParser(Handler* handler, const ParserSettings& settings)
    : ParserBase(FORMAT_JXES, handler, settings), time_(settings.no_time) {
  client_.pid = 0;
}

Result JxesParser::Put(const ParserUnit& unit) {
  const Result result = CatchOutOfMemory([&] { return Take(unit); });
  if (result != kOk) {
    // `Reset` empties the buffer but keeps its capacity; the shrink behind it asks for the memory
    // back, which matters after an allocation has failed.
    Reset();
    buffer_.shrink_to_fit();
    LatchPosition();
    Raise(SR_EVENT_SYNC_LOST);
  }
  return result;
}

Result JxesParser::Take(const ParserUnit& unit) {
  if (StartsUnit(unit)) {
    // The previous frame must go out before its buffer is cleared for the new one.
    if (const Result result = DeliverFrame()) return result;
    DropFrame();
    LatchPosition();
    // Raised for the first frame after construction or a reset, not for each frame.
    if (!std::exchange(started_, true)) Raise(SR_EVENT_SYNC_FOUND);
  }
  if (!started_) return kOk;  // No frame has begun, or the handler has reset the parser.
  if (HasTime(unit)) time_ = unit.time;

  const std::span<const uint8_t> bytes = unit.bytes();
  // The buffer never exceeds the limit, so this subtraction cannot wrap, whereas adding the two
  // sizes could.
  if (bytes.size() > kMaxFrameSize - buffer_.size()) return kBadData;
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  // The header may be spread over several units; it is read once, when 30 bytes are there.
  if (has_header_ || buffer_.size() < JxesHeader::kSize) return kOk;

  BitstreamContext context = ReadContext(buffer_);
  const Result result = header_.Read(context);
  has_header_ = result == kOk;
  return result;
}

Result JxesParser::DeliverFrame() {
  if (!has_header_) return kOk;
  const std::span<const uint8_t> payload = Payload();
  BitstreamContext context = ReadContext(payload);
  if (const Result result = codestream_.Read(context)) return result;

  const JxesFormat previous = reported_;
  reported_.Update(header_, codestream_, descriptor_);
  if (reported_ != previous) {
    if (const Result answer = Raise(SR_EVENT_FORMAT_CHANGED)) return answer;
    // A reset has cleared `buffer_`, so `payload` no longer describes a frame.
    if (!has_header_) return kOk;  // The handler has reset the parser.
  }
  // The second field's codestream follows directly, and `context` already stands behind the first.
  // This read replaces the first field's values in `codestream_`, so the format has to be taken
  // before it.
  if (header_.interlace_mode != 0) {
    if (const Result result = codestream_.Read(context)) return result;
  }
  return Deliver({.time = time_, .format = FORMAT_JXSC, .data = payload.data(), .size = payload.size()}, nullptr);
}

void JxesParser::DropFrame() {
  has_header_ = header_.parsed = false;
  buffer_.clear();
  time_ = settings().no_time;
}

std::span<const uint8_t> JxesParser::Payload() const {
  // Before the header has been read the offset is the full buffer size, which gives an empty span.
  return std::span(buffer_).subspan(has_header_ ? JxesHeader::kSize : buffer_.size());
}

Result JxesParser::Flush() {
  CatchOutOfMemory([&] { return DeliverFrame(); });
  return Reset();
}

// Leaves `reported_` and `descriptor_` alone, so a stream that resumes in the same format raises
// no new format event.
Result JxesParser::Reset() {
  started_ = false;
  DropFrame();
  return kOk;
}

Result JxesParser::GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) {
  if (id == SR_PARAM_JXES_DESCRIPTOR) return AnswerObject(first, second, &descriptor_);
  if (id == SR_PARAM_JXES_HEADER) return AnswerObject(first, second, &header_);
  // `SR_PARAM_HEADERS` is refused here and does not reach the base class.
  return id == SR_PARAM_HEADERS ? kUnknownParam : ParserBase::GetParamPair(id, first, second);
}

Result JxesParser::GetParamI64(uint32_t id, uint64_t& value) {
  if (id == SR_PARAM_STREAM_BITRATE) return Answer(value, reported_.codec.bit_rate);
  return id == SR_PARAM_UNIT_TIME ? Answer(value, time_) : ParserBase::GetParamI64(id, value);
}

Result JxesParser::GetParamI32(uint32_t id, uint32_t& value) {
  if (id == SR_PARAM_HRD_CBR) return Answer(value, codestream_.picture_header.Lcod_signalled);
  if (id == SR_PARAM_UNIT_SIZE) return Answer(value, Payload().size());
  // An id that is not in the video table goes on to the base class.
  const std::optional<uint32_t> of_video = VideoParam(reported_.video, id);
  return of_video ? Answer(value, *of_video) : ParserBase::GetParamI32(id, value);
}

}  // namespace bitstream
