// What every video reader shares: the format summary that is compared as a whole, the values of the picture being
// delivered, the change events that precede a delivery in a fixed order, and the client's edits of syntax units.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "bitstream/common/media_info.h"
#include "bitstream/readers/stream_reader.h"

namespace bitstream {

/// I32: what a reader answers to `Pair` `SR_PARAM_CLIENT_UNIT`, set from inside a syntax event.
inline constexpr uint32_t SR_PARAM_CLIENT_UNIT = 0x20000001;
/// I32: which codec-specific data a reader keeps at a format change; 0 keeps none.
inline constexpr uint32_t SR_PARAM_CSD_MODE = 0x20010001;
/// Pair: the bytes that carried the last format change, in the modes that keep them.
inline constexpr uint32_t SR_PARAM_CSD = 0x20010002;

/// The values under `SR_PARAM_VIDEO_WIDTH` to `SR_PARAM_VIDEO_MATRIX`, in that order.
struct VideoFormatInfo {
  /// What the colour fields hold when the stream does not say (ITU-T H.273).
  static constexpr uint32_t kUnspecifiedColour = 2;
  /// What `video_format` holds when the stream does not say.
  static constexpr uint32_t kUnspecifiedVideoFormat = 5;

  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t aspect_num = 0;
  uint32_t aspect_den = 0;
  uint32_t rate_num = 0;
  uint32_t rate_den = 0;
  uint32_t luma_depth = 0;
  uint32_t chroma_depth = 0;
  uint32_t chroma_format = 0;
  uint32_t video_format = 0;
  uint32_t full_range = 0;
  uint32_t primaries = 0;
  uint32_t transfer = 0;
  uint32_t matrix = 0;

  bool operator==(const VideoFormatInfo&) const = default;

  /// The value under a parameter id of the summary.
  std::optional<uint32_t> Get(uint32_t id) const;
};

/// The values of one delivered unit.
struct PictureInfo {
  PictureType type = PictureType::kNone;
  FieldMode field_mode = FieldMode::kNone;
  uint32_t flags = 0;  ///< `PIC_FLAG_` bits.
  uint32_t order = 0;  ///< Display order: temporal_reference, or PicOrderCnt.
  uint32_t unit_size = 0;

  bool operator==(const PictureInfo&) const = default;

  /// The value under `SR_PARAM_PICTURE_TYPE` to `SR_PARAM_UNIT_SIZE`, but for the override.
  std::optional<uint32_t> Get(uint32_t id) const;
};

inline constexpr uint32_t kFieldOrderFlags = PIC_FLAG_TOP_FIELD_FIRST | PIC_FLAG_BOTTOM_FIELD_FIRST;
inline constexpr uint32_t kFieldFlags = kFieldOrderFlags | PIC_FLAG_TOP_FIELD | PIC_FLAG_BOTTOM_FIELD;

/// Whether `SR_EVENT_FIELD_ORDER_CHANGED` separates two units. Between two progressive or two interlaced frames the
/// order changes freely (3:2 pull-down alternates it), and a repeated field changes it by design.
bool FieldOrderChanged(const PictureInfo& previous, const PictureInfo& current);

/// The picture structure of a unit, with 0x100 added for an interlaced frame that shows one field twice. An interlaced
/// picture that names no field order counts as top field first.
PicStruct PicStructOf(FieldMode mode, uint32_t flags);

/// Sets what a PMT element and the stream index keep of a format and of the picture being delivered. The mastering
/// display and content light fields stay.
void FillVideoInfo(VideoInfo& info, const VideoFormatInfo& format, const PictureInfo& picture);

/// The values under `SR_PARAM_PROGRESSIVE_OVERRIDE`.
enum class ProgressiveOverride : uint32_t { kOff, kInterlacedFrames, kEverything };

/// Reports `picture` as progressive if the override covers it. A reader may hold back interlaced frames that it
/// knows to be coded otherwise (`interlaced_frame_may_pass`).
void ApplyProgressiveOverride(ProgressiveOverride override, PictureInfo& picture,
                              bool interlaced_frame_may_pass = true);

/// The base of the readers of coded video. It keeps the format and the picture values, answers them, and raises the
/// change events before each delivery.
class VideoReader : public WithClientValues<StreamReader> {
 public:
  struct Traits {
    /// The unit time changes only when the unit is delivered, so the change events still see the previous one.
    bool time_at_delivery = false;
    /// `SR_PARAM_CLIENT_UNIT` is taken, for the readers with syntax events.
    bool client_units = false;
    /// Which answers to the change events and to `SR_EVENT_HAVE_DATA` end the delivery there.
    enum class Refusal : uint8_t { kNone, kNegative, kNonZero } refusal = Refusal::kNone;
  };

  Result SetParamI32(uint32_t id, uint32_t value) override;
  Result SetParamPair(uint32_t id, uint64_t first, uint64_t second) override;
  Result GetParamI32(uint32_t id, uint32_t& value) override;
  Result GetParamI64(uint32_t id, uint64_t& value) override;

 protected:
  VideoReader(const Client& client, Traits traits) : WithClientValues(client), traits_(traits) {
    client_.pid = ClientValues::kNoPid;
  }

  /// Applies the progressive override, then raises the events of a finished unit: the format, the field mode and the
  /// field order when they changed, then `SR_EVENT_HAVE_DATA` unless `unit` is empty. Returns the client's answer to
  /// the last event raised, which is the refusing one under `Traits::refusal`. `format_changed` announces the format
  /// also when its values are the same, for a reader that watches more than the summary.
  int32_t Present(const VideoFormatInfo& format, PictureInfo picture, std::span<const uint8_t> unit, int64_t time,
                  bool interlaced_frame_may_pass = true, bool format_changed = false);

  /// Whether the client reset the reader from inside an event of the unit being presented; `Present` then raises
  /// nothing more for it.
  virtual bool ResetByClient() const { return false; }
  /// The event that `Present` raised last.
  uint32_t last_event() const { return last_event_; }

  /// Raises a syntax event with no client unit set; the client may set one while it handles the event.
  int32_t RaiseSyntaxEvent(uint32_t event);
  /// The unit that the client set during the last syntax event; empty without one.
  std::span<const uint8_t> client_unit() const { return client_unit_; }

  const VideoFormatInfo& format() const { return format_; }
  /// The values answered: those of the unit that `Present` had last.
  const PictureInfo& picture() const { return picture_; }
  /// The values that the next unit's are compared with.
  const PictureInfo& previous_picture() const { return previous_; }
  /// Makes the next unit compare with `previous` again, for a reader whose announcement without a unit does not
  /// count as a picture.
  void KeepPreviousPicture(const PictureInfo& previous) { previous_ = previous; }
  ProgressiveOverride progressive_override() const { return override_; }

 private:
  const Traits traits_;
  VideoFormatInfo format_;
  PictureInfo picture_;
  PictureInfo previous_;
  int64_t unit_time_ = no_time();
  ProgressiveOverride override_ = ProgressiveOverride::kOff;
  std::span<const uint8_t> client_unit_;
  uint32_t last_event_ = SR_EVENT_HAVE_DATA;
};

}  // namespace bitstream
