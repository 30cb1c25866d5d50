/*
 * Checks the names given to media formats and the one-line descriptions of video and audio,
 * including empty values, extreme ratios and a buffer too small for the text.
 */
#include "bitstream/common/media_info.h"

#include <gtest/gtest.h>

#include <string>

namespace bitstream {
namespace {

std::string Text(const VideoInfo& info) {
  char text[200];
  FormatVideoInfo(text, sizeof text, info);
  return text;
}

TEST(MediaFormat, NamesThePlanarFamiliesButNotTheirNeighbours) {
  EXPECT_STREQ(GetMediaFormatName(0x3AFC9, true), "MPEG2 Transport Stream");
  EXPECT_STREQ(GetMediaFormatName(0xC000290A, true), "YUV, 4:2:0, 10 bit");
  EXPECT_STREQ(GetMediaFormatName(0xC000E910, false), "RGB_16");
  for (const MediaFormat unknown : {0u, 0xC0000889, 0xC0000911})
    EXPECT_STREQ(GetMediaFormatName(unknown, false), "Unspecified");
}

TEST(MediaInfo, DescribesVideo) {
  VideoInfo info{.width = 1920,
                 .height = 1080,
                 .pixel_format = 0xC0002888,
                 .framerate = {50, 2},
                 .aspect = {16, 9},
                 .pic_struct = E_PIC_STRUCT_PROGRESSIVE};
  EXPECT_EQ(Text(info), "YUV420_8 1920x1080/25p SAR 1:1 DAR 16:9");
  info.framerate = {30000, 1001};
  // The sample aspect is the display aspect times height over width: 2147483647 * 1080 / 1920
  // reduces to 19327352823:16, whose first term needs more than 32 bits.
  info.aspect = {INT32_MAX, 1};
  info.pic_struct = E_PIC_STRUCT_FRAME_BFF;
  info.SetSignalType(5, true, 2, 2, 2);
  EXPECT_EQ(Text(info),
            "YUV420_8 1920x1080/29.97i(bff) SAR 19327352823:16 DAR 2147483647:1 video:5(UNSPECIFIED),full-range");
  info = {};
  // One colour value other than 2 is enough to print all three, whereas the three 2s above print
  // none. The zero sizes and rates must not lead to a division by zero.
  info.SetSignalType(0, false, 1, 2, 0);
  EXPECT_EQ(Text(info), "Unspecified 0x0/0i SAR 0:1 DAR 0:0 video:0(COMPONENT) colour:1,2,0(IDENTITY)");
}

TEST(MediaInfo, DescribesAudioAndCountsWhatIsCut) {
  AudioInfo info{48000, FORMAT_AAC_ADTS, 2, {E_CHANNEL_FRONT_LEFT, E_CHANNEL_FRONT_RIGHT}};
  char text[50];
  EXPECT_EQ(FormatAudioInfo(text, sizeof text, info), 49);
  EXPECT_STREQ(text, "AAC_ADTS 48000 Hz 2 Channels FrontLeft-FrontRight");
  // The result is the length of the uncut text, as with snprintf. The count 999 has two digits
  // more than 2, so 49 becomes 51, and 253 further channels add five characters each. The list
  // thus ends at 255 channels although the count is printed as given.
  info.channel_count = 999;
  EXPECT_EQ(FormatAudioInfo(text, sizeof text, info), 51 + 253 * 5);
}

}  // namespace
}  // namespace bitstream
