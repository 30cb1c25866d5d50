/*
 * Reads the opening of the VUI in bitstream order and turns its aspect ratio fields into a ratio.
 * ReadPictureFormat closes each optional group with EndGroup and stops at the first that the data
 * cuts off; that group's flag is cleared, while values already read stay. A value therefore counts
 * only while its flag is set, which GetSampleAspectRatio checks first.
 */
#include "spl/h264/picture_format.h"

#include <iterator>

#include "standards/sample_aspect_ratios.h"

namespace SPL_H264 {

std::optional<SampleAspectRatio> VuiPictureFormat::GetSampleAspectRatio() const {
  using standards::kSampleAspectRatios;
  if (!aspect_ratio_info_present_flag) return std::nullopt;
  if (aspect_ratio_idc < std::size(kSampleAspectRatios)) {
    return SampleAspectRatio{kSampleAspectRatios[aspect_ratio_idc].width, kSampleAspectRatios[aspect_ratio_idc].height};
  }
  if (aspect_ratio_idc != kExtendedSar) return std::nullopt;
  // A ratio with a zero term is taken as square: 40:33 is returned as it is, 0:33 as 1:1.
  return sar_width && sar_height ? SampleAspectRatio{sar_width, sar_height} : SampleAspectRatio{1, 1};
}

bool VuiPictureFormat::ReadPictureFormat(SPL::BitstreamReader& reader) {
  aspect_ratio_info_present_flag = reader.ReadBit();
  if (aspect_ratio_info_present_flag) {
    aspect_ratio_idc = reader.ReadBits(8);
    if (aspect_ratio_idc == kExtendedSar) {
      sar_width = reader.ReadBits(16);
      sar_height = reader.ReadBits(16);
    }
  }
  if (!EndGroup(reader, aspect_ratio_info_present_flag)) return false;

  overscan_info_present_flag = reader.ReadBit();
  if (overscan_info_present_flag) overscan_appropriate_flag = reader.ReadBit();
  if (!EndGroup(reader, overscan_info_present_flag)) return false;

  video_signal_type_present_flag = reader.ReadBit();
  if (video_signal_type_present_flag) {
    video_format = reader.ReadBits(3);
    video_full_range_flag = reader.ReadBit();
    colour_description_present_flag = reader.ReadBit();
    if (colour_description_present_flag) {
      colour_primaries = reader.ReadBits(8);
      transfer_characteristics = reader.ReadBits(8);
      matrix_coefficients = reader.ReadBits(8);
    }
    // The inner group is closed first, so data that ends in matrix_coefficients clears both flags.
    // The result is not needed, since the next call tests the same reader.
    EndGroup(reader, colour_description_present_flag);
  }
  if (!EndGroup(reader, video_signal_type_present_flag)) return false;

  chroma_loc_info_present_flag = reader.ReadBit();
  if (chroma_loc_info_present_flag) {
    chroma_sample_loc_type_top_field = reader.ReadUE();
    chroma_sample_loc_type_bottom_field = reader.ReadUE();
  }
  return EndGroup(reader, chroma_loc_info_present_flag);
}

}  // namespace SPL_H264
