#include "bitstream/readers/stream_index.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace bitstream::index {
namespace {

/// A decoder that buffers this many seconds at the rate under test.
constexpr double kBufferSeconds = 20.0;

const char* DomainName(MediaFormat format) {
  constexpr const char* kNames[] = {"Other", "Audio", "Video", "Image"};
  return kNames[static_cast<size_t>(ClassOf(format))];
}

const char* PictureTypeName(PictureType type) {
  switch (type) {
    case E_PICTURE_TYPE_I:
      return "I";
    case E_PICTURE_TYPE_P:
      return "P";
    case E_PICTURE_TYPE_B:
      return "B";
    default:
      return "?";
  }
}

/// Fields that a picture of this structure shows: one for a field picture, three for a frame that repeats one.
int64_t FieldsShown(PicStruct pic_struct) {
  constexpr int32_t kInterlaced = 0x2;
  constexpr int32_t kFieldPicture = 0x20;
  constexpr int32_t kThreeFields = 0x100;
  if ((pic_struct & kInterlaced) && (pic_struct & kFieldPicture)) return 1;
  return pic_struct & kThreeFields ? 3 : 2;
}

bool IsPositive(double value) { return std::isfinite(value) && value > 0; }

rapidjson::Value Text(const char* text) { return rapidjson::Value(rapidjson::StringRef(text)); }

}  // namespace

void TsIndex::AddStream(uint16_t pid, Params& reader) {
  if (!enabled) return;
  uint64_t address = 0;
  uint64_t count = 0;
  if (reader.GetParamPair(SR_PARAM_INDEX, address, count) != kOk || !address) return;
  streams_[pid] = FromParam<const Index>(address);
}

void TsIndex::ToJson(rapidjson::Value& out, JsonAllocator& allocator) const {
  out.SetObject();
  rapidjson::Value streams(rapidjson::kArrayType);
  for (const auto& [pid, stream] : streams_) {
    if (!stream || !stream->enabled) continue;
    rapidjson::Value object;
    stream->ToJson(object, allocator);
    object.AddMember("pid", pid, allocator);
    streams.PushBack(object, allocator);
  }
  if (!streams.Empty()) out.AddMember("streams", streams, allocator);
}

double VideoIndex::FrameRecord::Duration() const {
  return duration_den ? static_cast<double>(duration_num) / static_cast<double>(duration_den) : 0;
}

void VideoIndex::AddFrame(bool new_format, const VideoFormatInfo& format, const PictureInfo& picture, int64_t pts,
                          int64_t dts) {
  if (!enabled) return;
  const uint64_t n = frames_.size();
  // Indexing may start in mid-stream, after the reader has announced its format.
  if (new_format || formats_.empty()) {
    FormatRecord& record = formats_.emplace_back(FormatRecord{.first_frame = n, .last_frame = n});
    FillVideoInfo(record.info, format, picture);
  } else {
    formats_.back().last_frame = n;
  }
  const VideoInfo& current = formats_.back().info;

  FrameRecord frame{
      .size = picture.unit_size,
      .key = (picture.flags & PIC_FLAG_KEY) != 0,
      .format_index = formats_.size() - 1,
      .picture_type = picture.type,
      .pic_struct = PicStructOf(picture.field_mode, picture.flags),
      .display_order = picture.order,
  };
  if (pts != no_time_) frame.pts = pts;
  if (dts != no_time_) frame.dts = dts;
  frame.reference_index = frame.key || n == 0 ? n : n - 1;
  // A frame lasts two fields of the format in force; the rate counts frames. The fields are ints in `VideoInfo`
  // but come from unsigned stream values, which 64 bits hold whatever they are.
  if (current.framerate.num != 0) {
    frame.duration_num = FieldsShown(frame.pic_struct) * static_cast<uint32_t>(current.framerate.den);
    frame.duration_den = 2 * static_cast<int64_t>(static_cast<uint32_t>(current.framerate.num));
  }

  total_bytes_ += frame.size;
  total_duration_ += frame.Duration();
  average_bitrate_ = total_duration_ > 0 ? static_cast<double>(total_bytes_) * 8.0 / total_duration_ : 0;
  frames_.push_back(frame);
}

void VideoIndex::AnalyseRates(double min_rate, double step, double max_rate) {
  rate_points_.clear();
  if (frames_.empty()) return;
  const double average = average_bitrate_;
  const auto positive = [&] { return IsPositive(min_rate) && IsPositive(step) && IsPositive(max_rate); };
  const bool automatic = min_rate == 0 || step == 0 || max_rate == 0 || min_rate > max_rate || !(step > 0) ||
                         (positive() && (max_rate - min_rate) / step >= kMaxRatePoints);
  if (automatic) {
    if (!IsPositive(average)) return;
    const double decade = std::pow(10.0, std::round(std::log10(average)) - 1);
    const double centre = std::round(average / decade) * decade;
    step = decade * 0.5;
    min_rate = centre * 0.5;
    max_rate = 2 * centre;
  }
  // Rates that are not numbers, or nothing at all, are no range; nor is a decade too small for a double.
  if (!positive()) return;

  // Counting steps rather than adding them keeps the last rate exact, and ends even where a step adds nothing.
  const auto steps = static_cast<size_t>((max_rate - min_rate) / step);
  for (size_t i = 0; i <= steps; ++i) {
    const double rate = min_rate + static_cast<double>(i) * step;
    if (rate > max_rate) break;
    rate_points_.push_back({.rate = rate});
    if (average > rate && rate + step > average) rate_points_.push_back({.rate = average});
  }
  for (RatePoint& point : rate_points_) Simulate(point);
}

void VideoIndex::Simulate(RatePoint& point) const {
  // Full at the start, the buffer drains by each frame as it is decoded and fills at the rate while it lasts.
  const double size = point.rate * kBufferSeconds;
  double level = size;
  double lowest = size;
  for (const FrameRecord& frame : frames_) {
    level -= static_cast<double>(frame.size) * 8;
    lowest = std::min(lowest, level);
    level = std::min(level + frame.Duration() * point.rate, size);
  }
  point.buffer = size - lowest;

  // Empty at the start, a buffer of that size lacks what a frame needs beyond what has arrived.
  level = 0;
  for (const FrameRecord& frame : frames_) {
    level -= static_cast<double>(frame.size) * 8;
    if (level < 0) {
      point.shortfall -= level;
      level = 0;
    }
    level = std::min(level + frame.Duration() * point.rate, point.buffer);
  }
}

void VideoIndex::ToJson(rapidjson::Value& out, JsonAllocator& allocator) const {
  out.SetObject();
  if (!enabled) return;
  out.AddMember("domain", Text(DomainName(format)), allocator);
  out.AddMember("format", Text(GetMediaFormatName(format, false)), allocator);
  if (frames_.empty()) return;

  rapidjson::Value units(rapidjson::kArrayType);
  units.Reserve(static_cast<rapidjson::SizeType>(std::min<size_t>(frames_.size(), UINT32_MAX)), allocator);
  for (const FrameRecord& frame : frames_) {
    rapidjson::Value unit(rapidjson::kObjectType);
    unit.AddMember("size", frame.size, allocator);
    if (frame.pts) unit.AddMember("pts", *frame.pts, allocator);
    if (frame.dts) unit.AddMember("dts", *frame.dts, allocator);
    // Divided in single precision, written as a double.
    const float duration =
        frame.duration_den ? static_cast<float>(frame.duration_num) / static_cast<float>(frame.duration_den) : 0;
    unit.AddMember("duration", static_cast<double>(duration), allocator);
    unit.AddMember("pic_type", Text(PictureTypeName(frame.picture_type)), allocator);
    unit.AddMember("pic_struct", Text(PicStructName(frame.pic_struct)), allocator);
    units.PushBack(unit, allocator);
  }
  out.AddMember("access_units", units, allocator);
}

}  // namespace bitstream::index
