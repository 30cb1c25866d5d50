/*
 * Turns audio and video format records into JSON members through `JsonFieldSetter`, which holds
 * the target node, its allocator and the choice between the plain and the named form. Each field
 * is set by a JSON pointer path, and missing parents are created on the way, so nested objects
 * need no setup. The mastering display has to pass a plausibility test first, and content light
 * levels are written only behind one that passed.
 */
#include "bitstream/mpeg2s/psi/format_info_json.h"

#include <rapidjson/pointer.h>

#include <string>

#include "bitstream/common/codec_pass.h"

namespace bitstream {
namespace {

/// Sets the fields of one record under a node, by JSON pointer.
struct JsonFieldSetter {
  // Node and allocator are held by reference, so a setter must not outlive either.
  rapidjson::Value& node;
  JsonAllocator& allocator;
  bool named;

  /// `path` is a JSON pointer; `name` stands for the value in the named form.
  void Set(const std::string& path, int32_t value, const char* name = nullptr) const {
    // Returns before `Create`, so a field that is left out does not leave an empty parent object
    // behind.
    if (named && value == 0) return;
    rapidjson::Value& target = rapidjson::Pointer(path.c_str()).Create(node, allocator);
    // This SetString overload copies the name into the allocator's memory. A value without a name
    // is written as a number even in the named form.
    named&& name ? target.SetString(name, allocator) : target.SetInt(value);
  }

  void SetFormat(const std::string& path, MediaFormat format) const {
    Set(path, static_cast<int32_t>(format), GetMediaFormatName(format, false));
  }
};

// The ranges outside which ITU-T H.265, D.3.28 calls a value unknown.
bool IsChromaticity(int32_t x, int32_t y) { return InRange(x, 5, 37000) && InRange(y, 5, 42000); }

// One value out of range rejects the whole record. A record of zeros is rejected at its first x,
// which is below 5. In units of 0.0001 cd/m2, the bounds of the peak luminance are 5 and 10,000
// cd/m2.
bool HasMasteringDisplay(const VideoInfo& info) {
  for (size_t i = 0; i < info.display_primaries_x.size(); ++i) {
    if (!IsChromaticity(info.display_primaries_x[i], info.display_primaries_y[i])) return false;
  }
  return IsChromaticity(info.white_point_x, info.white_point_y) &&
         InRange(info.max_display_mastering_luminance, 50'000, 100'000'000) &&
         InRange(info.min_display_mastering_luminance, 1, 50'000);
}

void WriteMasteringDisplay(const JsonFieldSetter& out, const VideoInfo& info) {
  // The brackets in the keys below are part of the member name, as a JSON pointer splits at
  // slashes only; no array is made.
  const auto set = [&](const std::string& key, int32_t value) {
    out.Set("/mastering_display_colour_volume/" + key, value);
  };
  for (size_t i = 0; i < info.display_primaries_x.size(); ++i) {
    set("display_primaries_x[" + std::to_string(i) + "]", info.display_primaries_x[i]);
    set("display_primaries_y[" + std::to_string(i) + "]", info.display_primaries_y[i]);
  }
  set("white_point_x", info.white_point_x);
  set("white_point_y", info.white_point_y);
  set("max_display_mastering_luminance", info.max_display_mastering_luminance);
  set("min_display_mastering_luminance", info.min_display_mastering_luminance);
}

// Both levels are checked before either is written, so one bad value keeps both out. In the named
// form a level of 0 is still dropped by `Set`.
void WriteContentLightLevel(const JsonFieldSetter& out, const VideoInfo& info) {
  if (!InRange(info.max_content_light_level, 0, UINT16_MAX)) return;
  if (!InRange(info.max_pic_average_light_level, 0, UINT16_MAX)) return;
  out.Set("/content_light_level_info/max_content_light_level", info.max_content_light_level);
  out.Set("/content_light_level_info/max_pic_average_light_level", info.max_pic_average_light_level);
}

}  // namespace

Result AudioInfoJson(rapidjson::Value& node, JsonAllocator& allocator, const AudioInfo& info, bool named) {
  const JsonFieldSetter out{node, allocator, named};
  out.Set("/sample_rate", info.sample_rate);
  out.SetFormat("/sample_format", info.sample_format);
  out.Set("/channel_count", info.channel_count);
  size_t channel = 0;
  for (const ChannelPosition position : info.Positions()) {
    // A numeric path token makes a new channel_position an array. The index advances even where
    // the named form skips a position whose value is 0, so the later ones keep their place.
    out.Set("/channel_position/" + std::to_string(channel++), position, ChannelPositionName(position));
  }
  return kOk;
}

Result VideoInfoJson(rapidjson::Value& node, JsonAllocator& allocator, const VideoInfo& info, bool named) {
  const JsonFieldSetter out{node, allocator, named};
  out.Set("/width", info.width);
  out.Set("/height", info.height);
  out.Set("/luma_depth", info.luma_depth);
  out.Set("/chroma_depth", info.chroma_depth);
  out.Set("/chroma_format", info.chroma_format);
  out.Set("/color_format", info.color_format);
  out.SetFormat("/pixel_format", info.pixel_format);
  out.Set("/video_signal_type/color_info/colour_primaries", info.colour_primaries);
  out.Set("/video_signal_type/color_info/matrix_coeffs", info.matrix_coeffs);
  out.Set("/video_signal_type/color_info/transfer_characteristics", info.transfer_characteristics);
  out.Set("/video_signal_type/full_range", info.full_range);
  out.Set("/video_signal_type/video_format", info.video_format);
  out.Set("/aspect/num", info.aspect.num);
  out.Set("/aspect/den", info.aspect.den);
  out.Set("/framerate/num", info.framerate.num);
  out.Set("/framerate/den", info.framerate.den);
  out.Set("/pic_struct", info.pic_struct, PicStructName(info.pic_struct));
  if (HasMasteringDisplay(info)) {
    WriteMasteringDisplay(out, info);
    WriteContentLightLevel(out, info);
  }
  return kOk;
}

}  // namespace bitstream
