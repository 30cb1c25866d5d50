// How pictures are to be shown: the opening of the video usability information, the same in H.264 and H.265.
#pragma once

#include <cstdint>
#include <optional>

#include "spl/frame/bit_reader.h"

namespace SPL_H264 {

/// In luma samples; `right` and `bottom` lie just outside.
struct PictureRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool operator==(const PictureRect&) const = default;
};

/// Luma samples for each chroma sample (Table 6-1); 1 without chroma and for reserved formats.
constexpr uint32_t SubWidthC(uint32_t chroma_format_idc) {
  return chroma_format_idc == 1 || chroma_format_idc == 2 ? 2 : 1;
}
constexpr uint32_t SubHeightC(uint32_t chroma_format_idc) { return chroma_format_idc == 1 ? 2 : 1; }

inline constexpr uint32_t kChroma444 = 3;
inline constexpr uint32_t kExtendedSar = 255;

/// In 100 ns: 30 frames per second, assumed when a stream gives no timing.
inline constexpr uint32_t kDefaultFrameDuration = 333'333;
/// A frame this long or longer does not fit a signed 32-bit count of 100 ns.
inline constexpr uint64_t kImplausibleFrameSeconds = 214;

/// Ends a group of optional fields: one that the end of the data cut off counts as absent.
/// True when reading can go on.
inline bool EndGroup(const SPL::BitstreamReader& reader, uint8_t& present_flag) {
  if (reader.HasError()) present_flag = 0;
  return !reader.HasError();
}

struct SampleAspectRatio {
  uint32_t width;
  uint32_t height;
};

struct VuiPictureFormat {
  /// False when the data ran out.
  bool ReadPictureFormat(SPL::BitstreamReader& reader);
  /// Nothing when absent or reserved; square when unspecified. Neither term is 0.
  std::optional<SampleAspectRatio> GetSampleAspectRatio() const;

  uint8_t aspect_ratio_info_present_flag = 0;
  uint32_t aspect_ratio_idc = 0;
  uint32_t sar_width = 0;
  uint32_t sar_height = 0;
  uint8_t overscan_info_present_flag = 0;
  uint8_t overscan_appropriate_flag = 0;
  uint8_t video_signal_type_present_flag = 0;
  uint32_t video_format = 0;
  uint8_t video_full_range_flag = 0;
  uint8_t colour_description_present_flag = 0;
  uint32_t colour_primaries = 0;
  uint32_t transfer_characteristics = 0;
  uint32_t matrix_coefficients = 0;  ///< H.265's matrix_coeffs.
  uint8_t chroma_loc_info_present_flag = 0;
  uint32_t chroma_sample_loc_type_top_field = 0;
  uint32_t chroma_sample_loc_type_bottom_field = 0;
};

}  // namespace SPL_H264
