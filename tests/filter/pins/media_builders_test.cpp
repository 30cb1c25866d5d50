// Media types of streams that ffmpeg does not write: rare codecs, odd parameters and damaged headers.
#include "dshow/support/test_filters.h"
#include "filter/media/builders.h"
#include "spl/aac/stream_descriptor.h"
#include "spl/dts/stream_descriptor.h"
#include "spl/h263/stream_descriptor.h"
#include "spl/h264/stream_descriptor.h"
#include "spl/hevc/stream_descriptor.h"
#include "spl/subp/stream_descriptor.h"
#include "spl/vc1/stream_descriptor.h"
#include "spl/ves/stream_descriptor.h"
#include "support/com_values_win32.h"
#include "support/tools.h"

// Needs the DirectShow declarations before it.
#include <dvdmedia.h>

namespace DMX {
namespace {

using dshow::CMediaType;
using test::Bytes;
using test::Hex;
using test::Raw;

// Collects what BuildMediaTypes hands to the handler, in the order offered, so that tests can pick
// a type by index or compare the whole list.
std::vector<CMediaType> TypesOf(const SPL::BaseStreamDescriptor& descriptor) {
  struct List final : IMediaTypeHandler {
    void AddMediaType(const CMediaType& type) override { types.push_back(type); }
    std::vector<CMediaType> types;
  } list;
  BuildMediaTypes(list, &descriptor);
  return list.types;
}

// Reads the first type's format block as a VIDEOINFOHEADER2. It returns a copy because the list of
// types, and the block with it, is gone once the statement ends; at(0) throws if no type was
// offered.
VIDEOINFOHEADER2 VideoOf(const SPL::BaseStreamDescriptor& descriptor) {
  return *reinterpret_cast<const VIDEOINFOHEADER2*>(TypesOf(descriptor).at(0).pbFormat);
}

// The bytes of the format block from `offset`, which must not exceed cbFormat, to its end. The 112
// used below is the size of VIDEOINFOHEADER2: 72 bytes and a BITMAPINFOHEADER of 40.
Bytes Tail(const CMediaType& type, size_t offset) { return {type.pbFormat + offset, type.pbFormat + type.cbFormat}; }

TEST(MediaBuilders, H264AspectFollowsTheSampleAspectRatioAndSurvivesExtremes) {
  const struct {
    bool signalled;
    uint32_t idc, sar_width, sar_height;
    // With samples of 2:1 (idc 16), 3840:1088 reduces to 60:17 and the horizontal density halves,
    // from 2868 to 1434. With 3:4 the vertical one is 2868 * 3 / 4 = 2151, and with 65535:1 it is
    // 2868 * 65535 = 187954380, which still fits a LONG.
    DWORD x, y;
    LONG pels_x, pels_y;
  } cases[] = {{false, 0, 0, 0, 30, 17, 2868, 3128},        {true, 1, 0, 0, 16, 9, 2868, 2868},
               {true, 16, 0, 0, 60, 17, 1434, 2868},        {true, 17, 0, 0, 30, 17, 2868, 3128},
               {true, 255, 3, 4, 4, 3, 2868, 2151},         {true, 255, 0, 4, 16, 9, 2868, 2868},
               {true, 255, 65535, 1, 1, 1, 2868, 187954380}};
  SPL_H264::H264StreamDescriptor stream;
  stream.SetValid();
  SPL_H264::H264HdrSeqParSet& sps = stream.sps;
  // These fields count macroblocks of 16 samples, less one: 120 * 16 = 1920 wide and 68 * 16 =
  // 1088 high.
  sps.pic_width_in_mbs_minus1 = 119;
  sps.pic_height_in_map_units_minus1 = 67;
  sps.frame_mbs_only_flag = sps.aspect_ratio_info_present_flag = 1;
  for (const auto& row : cases) {
    sps.vui_parameters_present_flag = row.signalled;
    std::tie(sps.aspect_ratio_idc, sps.sar_width, sps.sar_height) = std::tie(row.idc, row.sar_width, row.sar_height);
    const VIDEOINFOHEADER2 video = VideoOf(stream);
    EXPECT_EQ(std::tie(video.dwPictAspectRatioX, video.dwPictAspectRatioY, video.bmiHeader.biXPelsPerMeter,
                       video.bmiHeader.biYPelsPerMeter),
              std::tie(row.x, row.y, row.pels_x, row.pels_y));
  }

  sps.frame_cropping_flag = 1;
  // Where a cropping unit is two rows, as in 4:2:0 frames, 544 units take all 1088 rows. The
  // expected rectangle is the uncropped picture, not an empty one.
  sps.frame_crop_bottom_offset = 544;
  EXPECT_EQ(Raw(VideoOf(stream).rcSource), Raw(RECT{0, 0, 1920, 1088}));
}

TEST(MediaBuilders, Avc1SequenceHeaderPutsEachParameterSetBehindTwoLengthBytes) {
  // The AVC1 type's dwFlags gives the samples' length size; its sequence header always uses 2-byte lengths.
  SPL_H264::H264StreamDescriptor stream;
  stream.SetValid();
  stream.sps.pic_width_in_mbs_minus1 = 19;
  stream.sps.pic_height_in_map_units_minus1 = 11;
  stream.sps.frame_mbs_only_flag = 1;
  const struct {
    uint32_t length_size;
    const char* data;
  } cases[] = {{4, "00000003 674D40 00000002 68EE"}, {2, "0003 674D40 0002 68EE"}, {1, "03 674D40 02 68EE"}};
  for (const auto& [length_size, data] : cases) {
    SCOPED_TRACE(length_size);
    const Bytes bytes = Hex(data);
    stream.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream.nal_length_size = length_size;
    const auto types = TypesOf(stream);
    ASSERT_TRUE(types.size() == 1 && types[0].subtype == media::kSubtypeAvc1);
    const auto& info = *reinterpret_cast<const MPEG2VIDEOINFO*>(types[0].pbFormat);
    EXPECT_EQ(info.dwFlags, length_size);
    // Two length bytes and three of data, then two and two: 5 + 4 = 9, whatever the length size of
    // the samples.
    EXPECT_EQ(info.cbSequenceHeader, 9u);
    const auto* header = reinterpret_cast<const uint8_t*>(info.dwSequenceHeader);
    EXPECT_EQ(Bytes(header, header + info.cbSequenceHeader), Hex("0003 674D40 0002 68EE"));
  }
}

TEST(MediaBuilders, HevcIgnoresAWindowThatLeavesNoPicture) {
  SPL_HEVC::HEVCDescriptor stream;
  stream.SetValid();
  stream.sps.m_pic_width_in_luma_samples = stream.sps.m_pic_height_in_luma_samples = 64;
  stream.sps.conformance_window_flag = 1;
  // Added in 32 bits, the two offsets wrap round to 2 and would pass for a narrow crop. Their true
  // sum is far beyond the width of 64, so the whole picture is expected.
  stream.sps.conf_win_left_offset = stream.sps.conf_win_right_offset = 0x80000001;
  EXPECT_EQ(Raw(VideoOf(stream).rcSource), Raw(RECT{0, 0, 64, 64}));
}

TEST(MediaBuilders, Vc1AndH263PutOneByteBeforeTheirCodecData) {
  SPL_VC1::VC1StreamDescriptor vc1;
  vc1.SetValid();
  vc1.SetData(Hex("AABB").data(), 2);
  // Width and height are stored halved and less one: (719 + 1) * 2 = 1440 and (539 + 1) * 2 =
  // 1080. With samples of 4:3, 5760:3240 reduces to 16:9.
  vc1.sequence_layer.MAX_CODED_WIDTH = 719;
  vc1.sequence_layer.MAX_CODED_HEIGHT = 539;
  vc1.sequence_layer.aspect_horizontal = 4;
  vc1.sequence_layer.aspect_vertical = 3;
  EXPECT_EQ(Tail(TypesOf(vc1).at(0), 112), Hex("21 AABB"));
  const VIDEOINFOHEADER2 video = VideoOf(vc1);
  // biSize counts the codec data too: 40 for the header, one byte before the data and the two of
  // AABB make 43.
  EXPECT_EQ(Raw(video.rcSource, video.dwPictAspectRatioX, video.dwPictAspectRatioY, video.bmiHeader.biSize),
            Raw(RECT{0, 0, 1440, 1080}, 16, 9, 43));

  const Bytes clip = test::ReadFile(test::Ffmpeg("clip.h263", "-f lavfi -i testsrc=s=176x144:d=1"));
  SPL_H263::H263StreamDescriptor h263;
  ASSERT_TRUE(h263.Detect(clip.data(), clip.size()));
  EXPECT_EQ(VideoOf(h263).bmiHeader.biSizeImage, 176u * 144 * 3);
  EXPECT_EQ(Tail(TypesOf(h263).at(0), 112), test::Join({{1}, {h263.GetData().begin(), h263.GetData().end()}}));
}

TEST(MediaBuilders, AdtsWithAProgramConfigElementGetsFfmpegsConfiguration) {
  // Both files are encoded from the same arguments, so the configuration built from the ADTS
  // frames can be looked for in the MP4 that ffmpeg writes.
  const std::string source = "-f lavfi -i sine=d=0.2:r=48000 -af aformat=channel_layouts=6.1 -c:a aac -flags +bitexact";
  const Bytes frames = test::ReadFile(test::Ffmpeg("pce.aac", source));
  SPL_AAC::AACStreamDescriptor stream;
  stream.SetValid();
  stream.SetData(frames.data(), frames.size());
  const CMediaType type = TypesOf(stream).at(1);
  EXPECT_EQ(reinterpret_cast<WAVEFORMATEX*>(type.pbFormat)->nChannels, 7);
  const Bytes config = Tail(type, 30);
  // A configuration of a few bytes could turn up in the MP4 by chance, so its length is checked
  // before the search.
  EXPECT_GT(config.size(), 6u);
  const Bytes mp4 = test::ReadFile(test::Ffmpeg("pce.m4a", source));
  EXPECT_FALSE(std::ranges::search(mp4, config).empty()) << test::ToHex(config);
}

TEST(MediaBuilders, StreamsWithoutParametersGetTheirSubtypesAlone) {
  SPL_DTS::DTSStreamDescriptor dts_hd;
  dts_hd.is_hd = true;
  // Compares the whole list, so an additional, missing or reordered type fails as well.
  const auto expect = [](const SPL::BaseStreamDescriptor& stream, const std::vector<CMediaType>& types) {
    EXPECT_TRUE(TypesOf(stream) == types) << typeid(stream).name();
  };
  expect(SPL::BaseStreamDescriptor(), {});
  expect(SPL_VES::VESStreamDetector(), {{MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO}});
  expect(SPL_VC1::VC1StreamDescriptor(), {{MEDIATYPE_Video, media::kSubtypeVc1, FORMAT_VideoInfo2}});
  expect(SPL_SUBP::SUBPStreamDescriptor(), {{MEDIATYPE_Video, MEDIASUBTYPE_DVD_SUBPICTURE}});
  expect(dts_hd,
         {{MEDIATYPE_Audio, dshow::FourCcSubtype(0x68737464)}, {MEDIATYPE_Audio, dshow::FourCcSubtype(0x2001)}});

  using Kind = SPL::SimpleStreamKind;
  using vpushflt::Guid;
  const std::pair<Kind, CMediaType> data_streams[] = {
      {Kind::kSpliceInfo, {MEDIATYPE_Stream, Guid("C18D7590-832B-4BA2-AA4A-127B45DA06F0")}},
      {Kind::kAit, {MEDIATYPE_Stream, Guid("BC6E8D07-4712-420E-A39D-14916C2E9D7E")}},
      {Kind::kDsmcc, {MEDIATYPE_Stream, Guid("BFB56182-7B17-4FE0-B438-CE8E0F125C54")}},
      {Kind::kDvbSubtitle, {MEDIATYPE_Stream, dshow::FourCcSubtype(0x53425644)}},
      {Kind::kPrivateData, {Guid("A5F2AB55-0EFD-459F-A68B-1D347FDB2EF2"), GUID_NULL}},
      {Kind::kPgs, {Guid("E487EB08-6B26-4BE9-9DD3-993434D313FD"), Guid("04EBA53E-9330-436C-9133-553EC87031DC")}},
      {Kind::kTransportStream, {MEDIATYPE_Stream, MEDIASUBTYPE_MPEG2_TRANSPORT}}};
  for (const auto& [kind, type] : data_streams) expect(SPL::StreamDescriptorSimple(kind), {type});

  SPL::StreamDescriptorSimple teletext(SPL::SimpleStreamKind::kTeletext);
  CMediaType with_descriptor(MEDIATYPE_Stream, dshow::FourCcSubtype(0x54425644));
  // The second byte, 5, counts the five after it. The same bytes serve as the stream's data and as
  // the format block expected of its type.
  with_descriptor.SetFormat(Hex("5605 667261 0900"));
  teletext.SetData(with_descriptor.pbFormat, with_descriptor.cbFormat);
  expect(teletext, {with_descriptor});
}

}  // namespace
}  // namespace DMX
