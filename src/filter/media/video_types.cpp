// The media types of video and sub-picture streams.
#include <cstddef>
#include <numeric>
#include <vector>

#include "filter/media/builders.h"
#include "spl/h263/stream_descriptor.h"
#include "spl/h264/stream_descriptor.h"
#include "spl/hevc/stream_descriptor.h"
#include "spl/mpeg4/stream_descriptor.h"
#include "spl/subp/stream_descriptor.h"
#include "spl/vc1/stream_descriptor.h"
#include "spl/ves/stream_descriptor.h"

// Needs the DirectShow declarations before it.
#include <dvdmedia.h>

namespace DMX::media {
namespace {

using dshow::CMediaType;
using SPL_H264::kDefaultFrameDuration;

constexpr LONG kPelsPerMeter = 2000;
constexpr LONG kH264PelsPerMeterX = 2868;
constexpr LONG kH264PelsPerMeterY = 3128;
constexpr ULONG kNominalSampleSize = 65535;

// Held in 64 bits so that a picture size times an aspect figure does not overflow before `Reduced`
// has shortened it; `SetAspect` narrows the result to DWORD.
struct Aspect {
  uint64_t x;
  uint64_t y;
};

// A zero on either side gives 1:1, which also keeps the divisor from being zero. 1920 by 1080 has
// the divisor 120 and gives 16:9.
Aspect Reduced(uint64_t x, uint64_t y) {
  if (x == 0 || y == 0) return {1, 1};
  const uint64_t divisor = std::gcd(x, y);
  return {x / divisor, y / divisor};
}

/// With a sample aspect ratio, whatever lies near 4:3 or 16:9 counts as that.
Aspect PictureAspect(uint32_t width, uint32_t height, std::optional<SPL_H264::SampleAspectRatio> sample) {
  if (!sample) return Reduced(width, height);
  // Rescales the height to square pixels. 720 by 576 with a sample ratio of 16:11 gives 576 * 11 /
  // 16 = 396, and 720 / 396 = 1.82 then counts as 16:9.
  const uint64_t square_height = uint64_t{height} * sample->height / sample->width;
  const double ratio = square_height ? static_cast<double>(width) / square_height : 0;
  // Both limits lie outside the range that is rounded, so wider or narrower pictures keep their
  // exact shape. A `square_height` of zero makes the ratio 0, lands here too, and comes out of
  // `Reduced` as 1:1.
  if (ratio <= 1.111 || ratio >= 1.999) return Reduced(width, square_height);
  return ratio > 1.555 ? Aspect{16, 9} : Aspect{4, 3};
}

void SetAspect(VIDEOINFOHEADER2& header, Aspect aspect) {
  header.dwPictAspectRatioX = static_cast<DWORD>(aspect.x);
  header.dwPictAspectRatioY = static_cast<DWORD>(aspect.y);
}

/// What VIDEOINFOHEADER and VIDEOINFOHEADER2 have in common.
template <class Header>
Header PictureHeader(LONG width, LONG height, REFERENCE_TIME frame_duration) {
  // Starts from zeros, so plane count, compression, image size and bit rate stay 0 unless the
  // caller fills them in.
  Header header{};
  header.rcSource = header.rcTarget = {0, 0, width, height};
  header.AvgTimePerFrame = frame_duration;
  header.bmiHeader = {.biSize = sizeof(BITMAPINFOHEADER),
                      .biWidth = width,
                      .biHeight = height,
                      .biXPelsPerMeter = kPelsPerMeter,
                      .biYPelsPerMeter = kPelsPerMeter};
  return header;
}

// `info` comes by value because the length of the data is written into it before the block is
// made. The data starts at `dwSequenceHeader`, the member that marks its place in the structure,
// not behind the whole structure.
void SetMpeg2Block(CMediaType& type, MPEG2VIDEOINFO info, std::span<const uint8_t> data) {
  info.cbSequenceHeader = static_cast<DWORD>(data.size());
  SetBlock(type, FORMAT_MPEG2Video, info, data, {sizeof info, offsetof(MPEG2VIDEOINFO, dwSequenceHeader)});
}

/// A VIDEOINFOHEADER2, one byte, and the codec data.
void SetBlockWithLeadByte(CMediaType& type, const VIDEOINFOHEADER2& header, uint8_t lead,
                          std::span<const uint8_t> data) {
  SetBlock(type, FORMAT_VideoInfo2, header, data, {sizeof header + 1});
  // Has to follow `SetBlock`, which makes the block that this byte is written into. The data was
  // placed one byte further on to leave room for it.
  type.format()[sizeof header] = lead;
}

/// Names the codec, and counts its data and one more byte as part of the bitmap header.
void SetCompression(BITMAPINFOHEADER& bitmap, uint32_t four_cc, uint32_t data_size) {
  // With 100 bytes of codec data, `biSize` becomes 40 + 100 + 1 = 141. A reader that takes the
  // bitmap header by its `biSize` thus gets the codec data with it.
  bitmap.biSize += data_size + 1;
  bitmap.biPlanes = 1;
  bitmap.biCompression = four_cc;
  bitmap.biSizeImage = dshow::GetBitmapSize(bitmap);
}

// Sample size 0 is DirectShow's way of saying that samples vary in size, and temporal compression
// says that not every sample is a key frame. Without a `format` the type stays at GUID_NULL until
// a block is set.
CMediaType VariableSizeType(REFGUID subtype, REFGUID format = GUID_NULL) {
  CMediaType type(MEDIATYPE_Video, subtype, format);
  type.SetSampleSize(0);
  type.bTemporalCompression = TRUE;
  return type;
}

template <class Header>
Header MpegHeader(const SPL_VES::VESSeqHdr& sequence) {
  auto header = PictureHeader<Header>(sequence.horizontal_size, sequence.vertical_size, sequence.frame_duration);
  header.dwBitRate = sequence.bit_rate;
  // Only the vertical density carries the pixel shape; the horizontal one stays at 2000. A ratio
  // of 1.5 gives 3000.
  header.bmiHeader.biYPelsPerMeter = static_cast<LONG>(sequence.pixel_aspect_ratio * kPelsPerMeter);
  return header;
}

// Interlace flags, profile and level stay 0 here, because they come from the sequence extension,
// which an MPEG-1 stream does not have; `BuildMpegVideo` adds them.
MPEG2VIDEOINFO Mpeg2Info(const SPL_VES::VESSeqHdr& sequence) {
  // By aspect_ratio_information (ISO/IEC 13818-2, table 6-3); the reserved codes get the nearest common shape.
  const Aspect aspects[] = {
      {1, 1}, Reduced(sequence.horizontal_size, sequence.vertical_size), {4, 3}, {16, 9}, {221, 100}, {16, 9}, {16, 9},
      {16, 9}};
  const size_t code = sequence.aspect_ratio_information;
  MPEG2VIDEOINFO info{.hdr = MpegHeader<VIDEOINFOHEADER2>(sequence)};
  // Code 1 means square pixels, so that entry is worked out from the picture size: 640 by 480
  // gives 4:3. Codes past the table's eight entries get 4:3 as well.
  SetAspect(info.hdr, code < std::size(aspects) ? aspects[code] : Aspect{4, 3});
  return info;
}

// A valid sequence extension is what tells MPEG-2 from MPEG-1. A stream that is not valid still
// gets a type, MPEG-2 without a format block.
void BuildMpegVideo(IMediaTypeHandler& pin, const SPL_VES::VESStreamDetector& stream) {
  CMediaType type(MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO);
  const SPL_VES::VESSeqExt& extension = stream.sequence_extension;
  if (stream.IsValid() && extension.IsValid()) {
    MPEG2VIDEOINFO info = Mpeg2Info(stream.sequence_header);
    info.hdr.dwInterlaceFlags = extension.progressive_sequence ? 0 : AMINTERLACE_IsInterlaced;
    info.dwProfile = static_cast<DWORD>(extension.profile);
    info.dwLevel = static_cast<DWORD>(extension.level);
    SetMpeg2Block(type, info, stream.GetData());
  } else if (stream.IsValid()) {
    type.subtype = MEDIASUBTYPE_MPEG1Payload;
    const MPEG1VIDEOINFO info{.hdr = MpegHeader<VIDEOINFOHEADER>(stream.sequence_header),
                              .cbSequenceHeader = stream.GetDataSize()};
    SetBlock(type, FORMAT_MPEGVideo, info, stream.GetData(), {sizeof info, offsetof(MPEG1VIDEOINFO, bSequenceHeader)});
  }
  pin.AddMediaType(type);
}

VIDEOINFOHEADER2 H264Header(const SPL_H264::H264HdrSeqParSet& sps) {
  auto header = PictureHeader<VIDEOINFOHEADER2>(sps.GetCodedWidth(), sps.GetCodedHeight(), sps.GetFrameDuration());
  BITMAPINFOHEADER& bitmap = header.bmiHeader;
  const auto [left, top, right, bottom] = sps.GetCropRect();
  // The crop rectangle counts only if it is not empty and lies within the coded picture; otherwise
  // the rectangles keep the full size. The bitmap keeps the coded size either way: 1920 by 1088
  // may come with a rectangle that ends at 1080.
  if (0 <= left && left < right && right <= bitmap.biWidth && 0 <= top && top < bottom && bottom <= bitmap.biHeight) {
    header.rcSource = header.rcTarget = {left, top, right, bottom};
  }

  const auto sample = sps.vui_parameters_present_flag ? sps.GetSampleAspectRatio() : std::nullopt;
  // Works on the coded size, not the cropped one. For 1920 by 1088 with 1:1 samples the ratio is
  // 1.76 and rounds to 16:9; with no sample ratio nothing is rounded and the result is 30:17.
  SetAspect(header, PictureAspect(sps.GetCodedWidth(), sps.GetCodedHeight(), sample));
  bitmap.biXPelsPerMeter = kH264PelsPerMeterX;
  bitmap.biYPelsPerMeter = sample ? kH264PelsPerMeterX : kH264PelsPerMeterY;
  // Both branches make vertical to horizontal density equal to the sample's width to height, but
  // scale a different side. An explicit 4:3 gives 2868 across and 3824 down; 16:11 from the
  // standard's table gives 1971 across and 2868 down.
  if (sample && sps.aspect_ratio_idc == SPL_H264::kExtendedSar) {
    bitmap.biYPelsPerMeter = sample->width * kH264PelsPerMeterX / sample->height;
  } else if (sample) {
    bitmap.biXPelsPerMeter = sample->height * kH264PelsPerMeterX / sample->width;
  }
  return header;
}

/// The parameter sets of a decoder configuration record as an AVC1 sequence header wants them: each behind a 2-byte
/// length, whatever length size the samples use (which `dwFlags` gives). An avcC's own lengths are 16 bits, so each
/// fits; bytes that do not parse as `length_size`-byte lengths are given up.
std::vector<uint8_t> Avc1SequenceHeader(std::span<const uint8_t> data, uint32_t length_size) {
  std::vector<uint8_t> header;
  // `length_size` must not be 0: `data` would never get shorter and the loop would not end.
  // `BuildH264` calls this only for a nonzero size.
  while (!data.empty()) {
    if (data.size() < length_size) return {};
    uint64_t size = 0;
    // Lengths are big-endian. With 4-byte lengths, 00 00 00 19 and its 25 bytes come out as 00 19
    // and the same 25 bytes.
    for (uint32_t i = 0; i < length_size; ++i) size = size << 8 | data[i];
    data = data.subspan(length_size);
    // One bad length drops the sets already copied too, so the result is either complete or empty.
    if (size > data.size() || size > UINT16_MAX) return {};
    header.push_back(static_cast<uint8_t>(size >> 8));
    header.push_back(static_cast<uint8_t>(size));
    header.insert(header.end(), data.begin(), data.begin() + static_cast<ptrdiff_t>(size));
    data = data.subspan(static_cast<size_t>(size));
  }
  return header;
}

// The subtype is left open at first, because the framing of the samples decides it. Without a
// valid stream both H264 subtypes are still offered, with no format block.
void BuildH264(IMediaTypeHandler& pin, const SPL_H264::H264StreamDescriptor& stream) {
  CMediaType type(MEDIATYPE_Video, GUID_NULL);
  if (stream.IsValid()) {
    MPEG2VIDEOINFO info{.hdr = H264Header(stream.sps),
                        .dwProfile = stream.sps.profile_idc,
                        .dwLevel = stream.sps.level_idc,
                        .dwFlags = stream.nal_length_size};
    // Judged by the one slice that the descriptor holds: a slice of a field picture marks the
    // stream as interlaced.
    info.hdr.dwInterlaceFlags = stream.slice.field_pic_flag ? AMINTERLACE_IsInterlaced : 0;
    if (stream.nal_length_size != 0) {
      SetMpeg2Block(type, info, Avc1SequenceHeader(stream.GetData(), stream.nal_length_size));
      return AddAs(pin, type, {kSubtypeAvc1});
    }
    SetMpeg2Block(type, info, stream.GetData());
  }
  AddAs(pin, type, {kSubtypeH264Alias, kSubtypeH264});
}

/// Inside the conformance window, unless that leaves no picture.
SIZE HevcPictureSize(const SPL_HEVC::HEVCHdrSPS& sps) {
  const SIZE coded{sps.m_pic_width_in_luma_samples, sps.m_pic_height_in_luma_samples};
  // The window offsets count chroma units, hence the factor: in 4:2:0, a height of 1088 with a
  // bottom offset of 4 gives 1088 - 4 * 2 = 1080. The sums are done in 64 bits, so large offsets
  // from a damaged header cannot overflow and are caught by the check below.
  const int64_t width = coded.cx - (int64_t{sps.conf_win_left_offset} + sps.conf_win_right_offset) *
                                       SPL_H264::SubWidthC(sps.chroma_format_idc);
  const int64_t height = coded.cy - (int64_t{sps.conf_win_top_offset} + sps.conf_win_bottom_offset) *
                                        SPL_H264::SubHeightC(sps.chroma_format_idc);
  if (!sps.conformance_window_flag || width <= 0 || height <= 0) return coded;
  return {static_cast<LONG>(width), static_cast<LONG>(height)};
}

// Unlike `BuildH264`, this puts the cropped size into the bitmap header as well as the rectangles,
// and works out the aspect from it.
void BuildHevc(IMediaTypeHandler& pin, const SPL_HEVC::HEVCDescriptor& stream) {
  CMediaType type = VariableSizeType(GUID_NULL);
  if (stream.IsValid()) {
    const SPL_HEVC::HEVCHdrSPS& sps = stream.sps;
    const auto [width, height] = HevcPictureSize(sps);
    auto header = PictureHeader<VIDEOINFOHEADER2>(width, height, static_cast<int32_t>(sps.GetFrameDuration()));
    const auto sample = sps.vui_parameters_present_flag ? sps.GetSampleAspectRatio() : std::nullopt;
    SetAspect(header, PictureAspect(width, height, sample));
    SetCompression(header.bmiHeader, FourCc("HEVC"), stream.GetDataSize());
    // The data starts right behind the header, with no lead byte as VC-1 has. `SetCompression`
    // must come first, since `header` goes into the block as it is now.
    SetBlock(type, FORMAT_VideoInfo2, header, stream.GetData(), {sizeof header + 1, sizeof header});
  }
  AddAs(pin, type, {kSubtypeHevc, kSubtypeHevcAlias});
}

void BuildVc1(IMediaTypeHandler& pin, const SPL_VC1::VC1StreamDescriptor& stream) {
  // The binding byte that precedes the sequence header when VC-1 is stored in ASF.
  constexpr uint8_t kInterlacedBinding = 0x01;
  constexpr uint8_t kProgressiveBinding = 0x21;
  CMediaType type = VariableSizeType(kSubtypeVc1, FORMAT_VideoInfo2);
  if (stream.IsValid()) {
    const SPL_VC1::VC1HdrSequenceLayer& sequence = stream.sequence_layer;
    // The sequence header stores half the size less one: 959 stands for 1920 and 539 for 1080.
    const LONG width = sequence.MAX_CODED_WIDTH * 2 + 2;
    const LONG height = sequence.MAX_CODED_HEIGHT * 2 + 2;
    auto header = PictureHeader<VIDEOINFOHEADER2>(width, height, sequence.GetFrameDuration());
    // Multiplies the sample's shape by the picture's: 1:1 at 1920 by 1080 gives 16:9. Nothing is
    // rounded to a common shape here, and a zero aspect figure gives 1:1.
    SetAspect(header, Reduced(sequence.aspect_horizontal * width, sequence.aspect_vertical * height));
    SetCompression(header.bmiHeader, FourCc("WVC1"), stream.GetDataSize());
    SetBlockWithLeadByte(type, header, sequence.INTERLACE ? kInterlacedBinding : kProgressiveBinding, stream.GetData());
  }
  pin.AddMediaType(type);
}

void BuildMpeg4(IMediaTypeHandler& pin, const SPL_MPEG4::MPEG4StreamDescriptor& stream) {
  CMediaType type(MEDIATYPE_Video, kSubtypeMpeg4Video);
  if (stream.IsValid()) {
    type.SetSampleSize(kNominalSampleSize);
    // The frame duration is the default one, not one read from the stream.
    auto header = PictureHeader<VIDEOINFOHEADER>(stream.GetWidth(), stream.GetHeight(), kDefaultFrameDuration);
    header.bmiHeader.biPlanes = 1;
    SetBlock(type, FORMAT_VideoInfo, header, stream.GetData());
  }
  pin.AddMediaType(type);
}

void BuildH263(IMediaTypeHandler& pin, const SPL_H263::H263StreamDescriptor& stream) {
  CMediaType type(MEDIATYPE_Video, kSubtypeH263);
  if (stream.IsValid()) {
    type.SetSampleSize(kNominalSampleSize);
    const SPL_H263::H263HdrPicture& picture = stream.picture_header;
    auto header = PictureHeader<VIDEOINFOHEADER2>(picture.GetWidth(), picture.GetHeight(), kDefaultFrameDuration);
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 24;
    header.bmiHeader.biCompression = FourCc("H263");
    // The size of the picture as 24-bit RGB, matching `biBitCount`: 176 by 144 gives 76032 bytes.
    header.bmiHeader.biSizeImage = picture.GetWidth() * picture.GetHeight() * 3;
    SetBlockWithLeadByte(type, header, 1, stream.GetData());
  }
  pin.AddMediaType(type);
}

void BuildSubpicture(IMediaTypeHandler& pin, const SPL_SUBP::SUBPStreamDescriptor& stream) {
  CMediaType type(MEDIATYPE_Video, MEDIASUBTYPE_DVD_SUBPICTURE);
  // The stream does not give the size of its pictures; this is an NTSC disc's.
  const MPEG2VIDEOINFO info{.hdr = {.rcSource = {0, 0, 720, 480},
                                    .dwBitRate = 2'000'000,
                                    .AvgTimePerFrame = kDefaultFrameDuration,
                                    .bmiHeader = {sizeof(BITMAPINFOHEADER), 720, 480}}};
  // The block goes out with no sequence header data, so its figures are the same for every valid
  // stream.
  if (stream.IsValid()) SetMpeg2Block(type, info, {});
  pin.AddMediaType(type);
}

}  // namespace

// Gives an MPEG-1 stream the larger MPEG-2 format block while keeping the MPEG-1 subtype;
// `BuildMpegVideo` offers the same stream with an MPEG1VIDEOINFO. The type is returned, not added
// to a pin.
CMediaType Mpeg1TypeWithMpeg2Block(const SPL_VES::VESStreamDetector& stream) {
  CMediaType type(MEDIATYPE_Video, MEDIASUBTYPE_MPEG1Payload);
  if (stream.IsValid()) SetMpeg2Block(type, Mpeg2Info(stream.sequence_header), stream.GetData());
  return type;
}

bool BuildVideoTypes(IMediaTypeHandler& pin, const SPL::BaseStreamDescriptor& descriptor) {
  // The fold stops at the first builder for which `BuildIf` returns true, so at most one builder
  // is credited with a descriptor. False from all of them makes `BuildMediaTypes` go on to the
  // audio builders.
  const auto first_of = [&](auto... builders) { return (BuildIf(builders, pin, descriptor) || ...); };
  return first_of(BuildMpegVideo, BuildH264, BuildMpeg4, BuildVc1, BuildH263, BuildHevc, BuildSubpicture);
}

}  // namespace DMX::media
