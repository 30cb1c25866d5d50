/*
 * Translates the headers of one frame into general video and codec descriptions. Depths and
 * dimensions come from the codestream, while rate, colour and scan type come from the frame
 * header. The sampling is taken from the header if it gives one and is otherwise inferred from the
 * component table.
 */
#include "bitstream/jpegxs/jxes_format.h"

#include <iterator>

#include "bitstream/common/video_ratios.h"

namespace bitstream {
namespace {

constexpr uint32_t kUnspecifiedVideoFormat = 5;
constexpr uint8_t kFractionalRate = 2;
constexpr MediaFormat kAlphaPlane = 0x10000;

struct Sampling {
  ColorLayout layout;
  bool alpha = false;
};

/// By sampling_code.
constexpr Sampling kSamplings[JxesHeader::kMaxSamplingCode + 1] = {
    {ColorLayout::k422},       {ColorLayout::k444},       {ColorLayout::kRgb},       {ColorLayout::k420},
    {ColorLayout::k422, true}, {ColorLayout::k444, true}, {ColorLayout::kRgb, true},
};

/// By interlace_mode.
constexpr PicStruct kPicStructs[] = {E_PIC_STRUCT_PROGRESSIVE, E_PIC_STRUCT_FRAME_TFF, E_PIC_STRUCT_FRAME_BFF,
                                     E_PIC_STRUCT_UNKNOWN};

Sampling SamplingOf(const JxesHeader& header, const jpegxs::ComponentTable& components) {
  if (header.schar_valid && header.sampling_code < std::size(kSamplings)) return kSamplings[header.sampling_code];
  // `sx` and `sy` are read in step with `B`, so this check also covers the index 1 used below.
  if (components.B.size() < 2) return {ColorLayout::k400};
  if (components.sx[1] == 1 && components.sy[1] == 1) return {ColorLayout::k444};
  // Component 1 stands for the chroma: factors 2 and 2 give 4:2:0, and 2 and 1 give 4:2:2. RGB and
  // alpha cannot be told this way, only by the header's code.
  return {components.sx[1] == 2 && components.sy[1] == 2 ? ColorLayout::k420 : ColorLayout::k422};
}

void SetSamples(VideoInfo& video, Sampling sampling, const std::vector<uint8_t>& depths) {
  video.luma_depth = depths.empty() ? 0 : depths[0];
  video.chroma_depth = depths.size() < 2 ? 0 : depths[1];
  video.pixel_format = PlanarFormat(sampling.layout, video.luma_depth) | (sampling.alpha ? kAlphaPlane : 0);
  video.color_format = sampling.layout == ColorLayout::kRgb;
  // RGB has no chroma format of its own here: it is reported as 4:4:4, and `color_format` tells it
  // apart.
  video.chroma_format = static_cast<int32_t>(video.color_format ? ColorLayout::k444 : sampling.layout);
}

void SetMasteringDisplay(VideoInfo& video, const JxsVideoDescriptor& descriptor) {
  video.display_primaries_x = {descriptor.X_c0, descriptor.X_c1, descriptor.X_c2};
  video.display_primaries_y = {descriptor.Y_c0, descriptor.Y_c1, descriptor.Y_c2};
  video.white_point_x = descriptor.X_wp;
  video.white_point_y = descriptor.Y_wp;
  video.max_display_mastering_luminance = static_cast<int32_t>(descriptor.L_max);
  video.min_display_mastering_luminance = static_cast<int32_t>(descriptor.L_min);
  video.max_content_light_level = descriptor.MaxCLL;
  video.max_pic_average_light_level = descriptor.MaxFALL;
}

}  // namespace

void JxesFormat::Update(const JxesHeader& header, const jpegxs::Codestream& codestream,
                        const JxsVideoDescriptor& descriptor) {
  video.width = codestream.picture_header.Wf;
  // An interlaced frame has one codestream for each field, so an `Hf` of 540 gives a height of
  // 1080.
  video.height = codestream.picture_header.Hf * (header.interlace_mode ? 2 : 1);
  SetSamples(video, SamplingOf(header, codestream.component_table), codestream.component_table.B);
  video.SetSignalType(kUnspecifiedVideoFormat, header.video_full_range_flag, header.color_primaries,
                      header.transfer_characteristics, header.matrix_coefficients);
  const int32_t frames = header.frame_rate_numerator;
  // A numerator of 30 with the fractional code gives 30000/1001. The 16-bit source keeps the
  // product within 32 bits.
  video.framerate = header.frame_rate_code == kFractionalRate ? VideoInfo::Fraction{frames * 1000, 1001}
                                                              : VideoInfo::Fraction{frames, 1};
  video.aspect = SquareSampleAspect(video.width, video.height);
  video.pic_struct = kPicStructs[header.interlace_mode % std::size(kPicStructs)];
  if (descriptor.mdm_flag) SetMasteringDisplay(video, descriptor);
  // Widened before the multiplication, since 5000 Mbit/s is already 5,000,000,000 bit/s and
  // exceeds 32 bits.
  codec = {FORMAT_JXSC, header.Ppih, header.Plev, uint64_t{header.brat} * 1'000'000};
}

}  // namespace bitstream
