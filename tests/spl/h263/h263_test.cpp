/*
 * Checks the H.263 parser, stream and descriptor against ffprobe for streams that ffmpeg encodes,
 * and against hand-built picture headers for the limits of detection and the extended picture
 * types.
 */
#include "spl/h263/stream.h"
#include "spl/h263/stream_descriptor.h"
#include "spl/support/codecs.h"

namespace SPL_H263 {
namespace {

using namespace test;

TEST(H263, DescriptorAndPicturesAgreeWithFfprobe) {
  const struct {
    const char *size, *rate, *options;
  } kCases[] = {{"128x96", "30000/1001", "-c:v h263"},
                {"352x288", "30000/1001", "-c:v h263 -ps 200"},
                {"176x144", "25", "-c:v h263p"},
                {"320x180", "24000/1001", "-c:v h263p -vf setsar=7/5"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.size);
    const std::string path = EncodeVideo("a.h263", c.size, c.rate, c.options);
    const Record stream = ProbeStream(path);
    H263StreamDescriptor descriptor;
    ASSERT_TRUE(Detect(descriptor, ReadFile(path)));
    EXPECT_EQ(descriptor.picture_header.GetWidth(), stream.Number("width"));
    EXPECT_EQ(descriptor.picture_header.GetHeight(), stream.Number("height"));
    EXPECT_EQ(descriptor.picture_header.GetFrameDuration(), FrameDuration(stream));
    // The descriptor's data are the first picture, so they end where the second packet starts.
    EXPECT_EQ(descriptor.GetDataSize(), PacketPositions(path).at(1));
    ExpectFramesOfFfprobe<H263Parser, H263ParserConsumer, H263Stream>(path);
  }
}

// The 22 bits hold sixteen zeros, a one and five zeros.
BitPacker PictureStart(int format) { return BitPacker().Bits(22, 0x20).Bits(8, 1).Bits(5, 0b10'000).Bits(3, format); }

Bytes Picture(int format) { return Padded(PictureStart(format).bytes(), 20); }

TEST(H263, DetectionNeedsElevenPicturesOfOneFormat) {
  H263StreamDescriptor descriptor;
  EXPECT_FALSE(Detect(descriptor, Repeat(Picture(2), 10)));
  // Eleven equal pictures come last, but the change of format before them already refuses the
  // data.
  EXPECT_FALSE(Detect(descriptor, Join({Repeat(Picture(2), 5), Picture(3), Repeat(Picture(2), 11)})));
  EXPECT_FALSE(Detect(descriptor, Repeat(Picture(6), 11)));
  EXPECT_TRUE(Detect(descriptor, Repeat(Picture(2), 11)));
}

TEST(H263, ExtendedTypesFallBackWhereTheySayNothing) {
  H263HdrPicture picture;
  const Bytes no_divisor =
      PictureStart(7).Bits(3, 1).Bits(3, 3).Bits(11, 0x400).Bits(4, 8).Bits(9, 1).Flag(false).Bits(8, 0).bytes();
  ExpectNeedsAllOf(picture, no_divisor);
  ASSERT_TRUE(Parse(picture, no_divisor));
  // Source format 3 is 352 wide. A custom clock with divisor 0 says nothing, so the duration is
  // that of 30000/1001.
  EXPECT_EQ(std::tuple(picture.GetWidth(), picture.GetFrameDuration()), std::tuple(352u, 333'666));
  // Without the optional part there is no size: the width must drop to 0, not stay 352 from the
  // parse before.
  ASSERT_TRUE(Parse(picture, PictureStart(7).Bits(3, 0).Bits(3, 3).Bits(6, 1).Flag(false).bytes()));
  EXPECT_EQ(std::tuple(picture.GetWidth(), picture.picture_type), std::tuple(0u, PictureType::kB));
}

}  // namespace
}  // namespace SPL_H263
