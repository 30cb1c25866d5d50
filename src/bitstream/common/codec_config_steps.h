// The steps that the codecs' `CodecConfig` classes have in common.
#pragma once

#include <span>
#include <vector>

#include "bitstream/common/annexb.h"
#include "bitstream/common/codec_config.h"
#include "bitstream/common/nal_framing.h"
#include "platform/big_endian.h"

namespace bitstream {

/// All the context's bytes, wherever its cursor stands.
inline std::span<const uint8_t> WholeData(const BitstreamContext& context) { return {context.begin, context.end}; }

/// Moves the cursor past the start code, if there is one.
inline bool lacks_start_code(BitstreamContext& context) {
  uint32_t length = 0;
  AnnexBSkipStartCode(context, &length);
  return length == 0;
}

/// Takes a 16-bit length and that many bytes off the front of `bytes`. Empty, and takes nothing, unless they fit.
inline std::optional<std::span<const uint8_t>> TakeSizedUnit(std::span<const uint8_t>& bytes) {
  constexpr size_t kLengthSize = 2;
  if (bytes.size() < kLengthSize || bytes.size() - kLengthSize < platform::LoadBe16(bytes.data())) return {};
  const auto unit = bytes.subspan(kLengthSize, platform::LoadBe16(bytes.data()));
  bytes = bytes.subspan(kLengthSize + unit.size());
  return unit;
}

inline bool SkipSizedUnits(std::span<const uint8_t>& bytes, size_t count) {
  while (count > 0 && TakeSizedUnit(bytes)) --count;
  return count == 0;
}

/// Runs all the bytes through a new splitter. Of the units' results only the last one's counts.
inline Result SplitWhole(const AnnexBPtr& splitter, std::span<const uint8_t> bytes) {
  if (!splitter) return kOutOfMemory;
  if (const Result result = AnnexBPush(splitter.get(), bytes.data(), bytes.size(), 0)) return result;
  return AnnexBPush(splitter.get(), nullptr, 0, 0);
}

/// Replaces `bytes` with what `syntax(CodecPass&)` emits, which is run as a measuring pass and then as a write pass.
Result SerializeSyntax(std::vector<uint8_t>& bytes, const CodecSyntax& family, const auto& syntax) {
  return CatchOutOfMemory([&] {
    BitstreamContext context;
    CodecPass size(context, CodecPass::Mode::kMeasure, family);
    syntax(size);
    if (!size.Ensure(context.size != 0, kNotAvailable)) return size.result();
    bytes.resize(context.size);
    context = WriteContext(bytes);
    CodecPass write(context, CodecPass::Mode::kWrite, family);
    syntax(write);
    return write.result();
  });
}

/// Appends each stored parameter set of one kind, as `write(unit, set)` puts it into `unit`.
Result AppendParameterSets(std::vector<uint8_t>& bytes, const auto& sets, const auto& write) {
  return CatchOutOfMemory([&] {
    std::vector<uint8_t> unit;
    for (const auto& set : sets) {
      if (!set) continue;
      if (const Result result = write(unit, set.get())) return result;
      bytes.insert(bytes.end(), unit.begin(), unit.end());
    }
    return kOk;
  });
}

/// Sets the depths, the chroma format and the planar pixel format that has them.
inline void SetSampleFormat(VideoInfo& info, uint32_t chroma_format_idc, uint32_t luma_depth, uint32_t chroma_depth) {
  info.luma_depth = static_cast<int32_t>(luma_depth);
  info.chroma_depth = static_cast<int32_t>(chroma_depth);
  info.chroma_format = static_cast<int32_t>(chroma_format_idc);
  info.color_format = 0;
  info.pixel_format = PlanarFormat(static_cast<ColorLayout>(chroma_format_idc), luma_depth);
}

/// Sets the size, and the ratios from a record with frame_rate_num, frame_rate_den, aspect_ratio_num and _den.
void SetGeometry(VideoInfo& info, uint32_t width, uint32_t height, const auto& derived) {
  info.width = static_cast<int32_t>(width);
  info.height = static_cast<int32_t>(height);
  info.framerate = {static_cast<int32_t>(derived.frame_rate_num), static_cast<int32_t>(derived.frame_rate_den)};
  info.aspect = {static_cast<int32_t>(derived.aspect_ratio_num), static_cast<int32_t>(derived.aspect_ratio_den)};
}

/// Sets the range and the three colour codes. A summary does not tell the video format.
inline void SetColour(VideoInfo& info, bool full_range, uint32_t primaries, uint32_t transfer, uint32_t matrix) {
  const VideoFormat kept = info.video_format;
  info.SetSignalType(0, full_range, primaries, transfer, matrix);
  info.video_format = kept;
}

/// From a mastering display colour volume message.
void SetMasteringDisplay(VideoInfo& info, const auto& volume) {
  std::ranges::copy(volume.display_primaries_x, info.display_primaries_x.begin());
  std::ranges::copy(volume.display_primaries_y, info.display_primaries_y.begin());
  info.white_point_x = volume.white_point_x;
  info.white_point_y = volume.white_point_y;
  info.max_display_mastering_luminance = static_cast<int32_t>(volume.max_display_mastering_luminance);
  info.min_display_mastering_luminance = static_cast<int32_t>(volume.min_display_mastering_luminance);
}

/// From a content light level message.
void SetLightLevel(VideoInfo& info, const auto& level) {
  info.max_content_light_level = level.max_content_light_level;
  info.max_pic_average_light_level = level.max_pic_average_light_level;
}

}  // namespace bitstream
