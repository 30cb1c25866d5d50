// What readers saw, unit by unit, kept for a client that asks for it as JSON: the transport-stream reader maps PIDs
// to the indexes of the readers attached to them, and a video reader keeps one record per format and one per access
// unit. A reader keeps its index only while `SR_PARAM_INDEX_ENABLE` is set, and hands it out as `SR_PARAM_INDEX`.
#pragma once

#include <rapidjson/fwd.h>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "bitstream/common/media_info.h"
#include "bitstream/readers/video_reader.h"

namespace bitstream::index {

using JsonAllocator = rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>;

/// What `SR_PARAM_INDEX` points at.
class Index {
 public:
  explicit Index(MediaFormat indexed) : format(indexed) {}
  Index(const Index&) = delete;
  Index& operator=(const Index&) = delete;
  virtual ~Index() = default;

  /// Makes `out` an object that describes the index, with values from `allocator`.
  virtual void ToJson(rapidjson::Value& out, JsonAllocator& allocator) const = 0;

  MediaFormat format;    ///< Of the indexed stream.
  bool enabled = false;  ///< Records are added and written.
};

/// The indexes of the readers attached to a transport stream's PIDs. It borrows them: a reader's PID is removed
/// before the reader goes.
class TsIndex final : public Index {
 public:
  TsIndex() : Index(FORMAT_M2TS) {}

  /// While enabled, maps `pid` to the index that `reader` hands out, if it hands one out.
  void AddStream(uint16_t pid, Params& reader);
  void RemoveStream(uint16_t pid) { streams_.erase(pid); }

  /// "streams": the enabled indexes in PID order, each with its "pid" last; nothing without one.
  void ToJson(rapidjson::Value& out, JsonAllocator& allocator) const override;

  const std::map<uint16_t, const Index*>& streams() const { return streams_; }

 private:
  std::map<uint16_t, const Index*> streams_;
};

/// One record per picture format and one per access unit, in decoding order. Records are only ever appended.
class VideoIndex final : public Index {
 public:
  struct FormatRecord {
    VideoInfo info;
    uint64_t first_frame = 0;
    uint64_t last_frame = 0;
  };

  struct FrameRecord {
    uint64_t size = 0;
    bool key = false;
    std::optional<int64_t> pts;
    std::optional<int64_t> dts;
    // The duration in seconds is `duration_num / duration_den`; both are 0 while the frame rate is unknown.
    int64_t duration_num = 0;
    int64_t duration_den = 0;
    uint64_t format_index = 0;
    /// For a key frame its own index, else the index of the frame before it.
    uint64_t reference_index = 0;
    PictureType picture_type = PictureType::kNone;  ///< `E_PICTURE_TYPE_I`, `E_PICTURE_TYPE_P` or `E_PICTURE_TYPE_B`.
    PicStruct pic_struct = E_PIC_STRUCT_UNKNOWN;    ///< With 0x100 for a frame of three fields.
    uint32_t display_order = 0;

    double Duration() const;
  };

  /// How a constant rate would carry the frames.
  struct RatePoint {
    double rate = 0;       ///< bit/s.
    double buffer = 0;     ///< Bits that a decoder needs to buffer at that rate.
    double shortfall = 0;  ///< Bits that would come too late with a buffer of that size.
  };

  VideoIndex(MediaFormat indexed, int64_t no_time) : Index(indexed), no_time_(no_time) {}

  /// Records a delivered access unit. `pts` and `dts` are `no_time` when absent. With `new_format` (and for the
  /// first frame in any case) a format record starts with this frame.
  void AddFrame(bool new_format, const VideoFormatInfo& format, const PictureInfo& picture, int64_t pts, int64_t dts);

  /// Replaces the rate points with those from `min_rate` to `max_rate` in steps of `step`, all in bit/s, and the
  /// average bitrate among them. When the three do not make a range of at most `kMaxRatePoints`, the range is chosen
  /// around the average.
  void AnalyseRates(double min_rate, double step, double max_rate);

  /// "domain", "format", and "access_units" while there are frames; nothing while disabled.
  void ToJson(rapidjson::Value& out, JsonAllocator& allocator) const override;

  static constexpr size_t kMaxRatePoints = 10000;

  const std::vector<FormatRecord>& formats() const { return formats_; }
  const std::vector<FrameRecord>& frames() const { return frames_; }
  const std::vector<RatePoint>& rate_points() const { return rate_points_; }
  /// In bit/s; 0 while the duration is unknown.
  double average_bitrate() const { return average_bitrate_; }
  uint64_t total_bytes() const { return total_bytes_; }
  /// In seconds; frames of unknown duration add nothing.
  double total_duration() const { return total_duration_; }

 private:
  /// Fills in how much buffer the rate needs and how much comes too late.
  void Simulate(RatePoint& point) const;

  std::vector<FormatRecord> formats_;
  std::vector<FrameRecord> frames_;
  std::vector<RatePoint> rate_points_;
  double average_bitrate_ = 0;
  const int64_t no_time_;
  uint64_t total_bytes_ = 0;
  double total_duration_ = 0;
};

}  // namespace bitstream::index
