// The stream reader of DVB subtitles (EN 300 743) carried in PES packets. It collects the PES data field of each
// display set and offers it as it is, or renders it into a picture of the whole display.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "bitstream/dvb_subtitles/decoder.h"
#include "bitstream/readers/stream_reader.h"
#include "bitstream/readers/video_reader.h"

namespace bitstream {

// The picture formats that `SR_PARAM_OUTPUT_FORMAT` takes besides `FORMAT_DVB_SUB`, which asks for the data field.
inline constexpr MediaFormat FORMAT_DVB_SUB_YUV400 = PlanarFormat(ColorLayout::k400, 8);
inline constexpr MediaFormat FORMAT_DVB_SUB_YUV444 = PlanarFormat(ColorLayout::k444, 8);
inline constexpr MediaFormat FORMAT_DVB_SUB_YUVA444 = FORMAT_DVB_SUB_YUV444 | 0x10000;
inline constexpr MediaFormat FORMAT_DVB_SUB_RGB_PLANAR = 0xC002E888;
inline constexpr MediaFormat FORMAT_DVB_SUB_RGBA_PLANAR = 0xC003E888;
inline constexpr MediaFormat FORMAT_DVB_SUB_RGB_PACKED = 0xC018E888;
inline constexpr MediaFormat FORMAT_DVB_SUB_RGBA_PACKED = FORMAT_RGBA;

// I32: what the last picture shows. Right and bottom are exclusive.
inline constexpr uint32_t SR_PARAM_SUB_LEFT = 280;
inline constexpr uint32_t SR_PARAM_SUB_TOP = 281;
inline constexpr uint32_t SR_PARAM_SUB_RIGHT = 282;
inline constexpr uint32_t SR_PARAM_SUB_BOTTOM = 283;
/// 1 when the picture shows nothing.
inline constexpr uint32_t SR_PARAM_SUB_EMPTY = 284;

/// Delivers one unit for each display set, with the time of its first chunk. A display set ends with the end marker
/// after an end_of_display_set segment; without that segment, with a chunk of another time or the end of the stream,
/// so that it may span PES packets of one time. A data field that goes wrong raises `SR_EVENT_SYNC_LOST` and the
/// reader waits for the next timed chunk.
class StreamReaderDvbSub final : public WithClientValues<StreamReader> {
 public:
  /// A display set that would grow beyond this is dropped with `kNoRoom`.
  static constexpr size_t kCollectionSize = 655360;

  explicit StreamReaderDvbSub(const Client& client);

  Result PutData(std::span<const uint8_t> bytes, int64_t time) override;
  Result Flush() override;
  Result Reset() override;

  Result SetParamPair(uint32_t id, uint64_t first, uint64_t second) override;
  Result SetParamI64(uint32_t id, uint64_t value) override;
  Result SetParamI32(uint32_t id, uint32_t value) override;
  Result GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) override;
  Result GetParamI64(uint32_t id, uint64_t& value) override;
  Result GetParamI32(uint32_t id, uint32_t& value) override;

 private:
  enum class ParseState {
    kDataIdentifier,
    kSegments,
    kComplete,
    /// An end marker without an end_of_display_set segment: the next PES packet may go on with the display set.
    kNextPacket,
  };

  void Parse();
  void Drop();
  /// Offers the first `size` bytes collected, then drops the collection.
  void Render(size_t size);
  void RenderPicture(std::span<const uint8_t> field);
  /// Reads the subtitling descriptors among the bytes.
  Result TakeDescriptors(std::span<const uint8_t> bytes);

  bool started_ = false;
  int64_t time_;
  std::array<uint8_t, kCollectionSize> buffer_;
  size_t count_ = 0;
  size_t offset_ = 0;  ///< Of the first byte not yet parsed.
  ParseState state_ = ParseState::kDataIdentifier;
  bool end_of_display_set_ = false;
  uint64_t position_base_ = 0;

  dvb_sub_display_set display_set_;
  MediaFormat output_format_ = FORMAT_DVB_SUB;
  std::unique_ptr<dvb_sub_decoder> decoder_;  ///< Null in raw mode.
  /// The background luma of YUV pictures is 235, and the luma of subtitles is inverted.
  bool luma_fill_ = true;

  std::vector<uint8_t> picture_;
  MediaFormat picture_format_ = 0;  ///< What the picture was sized for.
  VideoFormatInfo format_;
  PictureInfo picture_info_;
  std::array<int32_t, 4> box_{};  ///< Left, top, right, bottom.
  bool empty_ = false;
};

}  // namespace bitstream
