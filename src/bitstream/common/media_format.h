// The identifiers that label every stream, reader and output with its format.
#pragma once

#include <cstdint>

namespace bitstream {

/// Bits 29 and 30 are the `MediaClass`, bit 31 marks uncompressed data; 0 is no format.
using MediaFormat = uint32_t;

// Identifiers must stay distinct, because the name lookup compares them whole. In this first
// group, up to FORMAT_DVD_A, bits 29 to 31 are clear, so ClassOf gives kOther for them.
inline constexpr MediaFormat FORMAT_Y4M = 0x8;
inline constexpr MediaFormat FORMAT_IVF = 0x10;
inline constexpr MediaFormat FORMAT_UTF8 = 0x34CB8;
inline constexpr MediaFormat FORMAT_MPEG1S = 0x35D18;
inline constexpr MediaFormat FORMAT_M2PS = 0x3AFC8;
inline constexpr MediaFormat FORMAT_M2TS = 0x3AFC9;
inline constexpr MediaFormat FORMAT_M2TS_192 = 0x3AFCD;
inline constexpr MediaFormat FORMAT_M2TS_204 = 0x3AFD9;
inline constexpr MediaFormat FORMAT_M2TS_208 = 0x3AFDD;
inline constexpr MediaFormat FORMAT_MP4 = 0x3C490;
inline constexpr MediaFormat FORMAT_ST291 = 0x40918;
inline constexpr MediaFormat FORMAT_MXF = 0x40BC8;
inline constexpr MediaFormat FORMAT_ST2038 = 0x43FB0;
inline constexpr MediaFormat FORMAT_SCTE35 = 0x50023;
inline constexpr MediaFormat FORMAT_SCTE104 = 0x50068;
inline constexpr MediaFormat FORMAT_DVB_T2MI = 0x59175;
inline constexpr MediaFormat FORMAT_DVB_AIT = 0x59199;
inline constexpr MediaFormat FORMAT_DVB_TTX = 0x595B8;
inline constexpr MediaFormat FORMAT_DVB_SUB = 0x596C7;
inline constexpr MediaFormat FORMAT_BMP = 0x70008;
inline constexpr MediaFormat FORMAT_WAV = 0x70010;
inline constexpr MediaFormat FORMAT_AVI = 0x70018;
inline constexpr MediaFormat FORMAT_MKV = 0xA0008;
inline constexpr MediaFormat FORMAT_DVD_A = 0xE0020;
// The audio class alone, with no other bit set. The compressed audio formats that follow add their
// own lower bits to 0x20000000.
inline constexpr MediaFormat FORMAT_AUDIO = 0x20000000;
inline constexpr MediaFormat FORMAT_MPEG1A = 0x20035D08;
inline constexpr MediaFormat FORMAT_MPEG2A = 0x2003AFB8;
inline constexpr MediaFormat FORMAT_AAC_ADTS = 0x2003C4E8;
inline constexpr MediaFormat FORMAT_AAC_RAW = 0x2003C4E9;
inline constexpr MediaFormat FORMAT_AAC_ADIF = 0x2003C4EA;
inline constexpr MediaFormat FORMAT_AAC_LOAS = 0x2003C4EB;
inline constexpr MediaFormat FORMAT_ST302 = 0x20040970;
inline constexpr MediaFormat FORMAT_AC3 = 0x20080018;
inline constexpr MediaFormat FORMAT_EAC3 = 0x20080020;
inline constexpr MediaFormat FORMAT_FLAC = 0x200B0008;
inline constexpr MediaFormat FORMAT_OGG = 0x200B0010;
inline constexpr MediaFormat FORMAT_OPUS = 0x200B0018;
// The video class alone, in the same way; the compressed video formats below share bit 30 and
// leave bit 29 clear.
inline constexpr MediaFormat FORMAT_VIDEO = 0x40000000;
inline constexpr MediaFormat FORMAT_H263 = 0x40020838;
inline constexpr MediaFormat FORMAT_MPEG1V = 0x40035D10;
inline constexpr MediaFormat FORMAT_MPEG2V = 0x4003AFC0;
inline constexpr MediaFormat FORMAT_JXES = 0x4003AFCA;
inline constexpr MediaFormat FORMAT_AVC = 0x4003C4B0;
inline constexpr MediaFormat FORMAT_AVC_RAW = 0x4003C4B1;
inline constexpr MediaFormat FORMAT_MPEG4 = 0x4003C4F0;
inline constexpr MediaFormat FORMAT_HEVC = 0x4003CEF0;
inline constexpr MediaFormat FORMAT_HEVC_RAW = 0x4003CEF1;
inline constexpr MediaFormat FORMAT_PRORES = 0x40060120;
inline constexpr MediaFormat FORMAT_DV = 0x40078C50;
inline constexpr MediaFormat FORMAT_THEORA = 0x400B0008;
inline constexpr MediaFormat FORMAT_DAALA = 0x400B0010;
inline constexpr MediaFormat FORMAT_VP8 = 0x400C0040;
inline constexpr MediaFormat FORMAT_VP9 = 0x400C0048;
inline constexpr MediaFormat FORMAT_AV1 = 0x400D0008;
// Bits 29 and 30 together give kImage. The JPEG XS codestream is in this group, while its video
// elementary stream, FORMAT_JXES, has the video class.
inline constexpr MediaFormat FORMAT_JPEG = 0x60010008;
inline constexpr MediaFormat FORMAT_JPEG2K = 0x60013E80;
inline constexpr MediaFormat FORMAT_JXSC = 0x60039408;
inline constexpr MediaFormat FORMAT_PNG = 0x60090008;
// Bit 31 joins the audio class from here on. This value has no sample type or size in its low
// bits.
inline constexpr MediaFormat FORMAT_PCM = 0xA8000000;
// Where a PCM name gives a size, the low 7 bits hold the bits of a sample and the bits from 7 up
// its bytes, as in PlanarFormat. FORMAT_PCM_S20 ends in 0x194: 0x14 is 20 bits, and 0x180 is 3
// bytes.
inline constexpr MediaFormat FORMAT_PCM_U8 = 0xA8000888;
inline constexpr MediaFormat FORMAT_PCM_U16 = 0xA8000910;
inline constexpr MediaFormat FORMAT_PCM_U20 = 0xA8000994;
inline constexpr MediaFormat FORMAT_PCM_U24 = 0xA8000998;
inline constexpr MediaFormat FORMAT_PCM_U32 = 0xA8000A20;
inline constexpr MediaFormat FORMAT_PCM_S8 = 0xA8001088;
inline constexpr MediaFormat FORMAT_PCM_S16 = 0xA8001110;
inline constexpr MediaFormat FORMAT_PCM_S20 = 0xA8001194;
inline constexpr MediaFormat FORMAT_PCM_S24 = 0xA8001198;
inline constexpr MediaFormat FORMAT_PCM_S32 = 0xA8001220;
inline constexpr MediaFormat FORMAT_PCM_FLOAT = 0xA8001800;
inline constexpr MediaFormat FORMAT_PCM_F32 = 0xA8001A20;
inline constexpr MediaFormat FORMAT_PCM_F64 = 0xA8001C40;
// Uncompressed pictures have bits 30 and 31 set, so their class is kVideo, not kImage.
inline constexpr MediaFormat FORMAT_YV12 = 0xC0022888;
inline constexpr MediaFormat FORMAT_YV16 = 0xC0024888;
inline constexpr MediaFormat FORMAT_NV12 = 0xC0042888;
inline constexpr MediaFormat FORMAT_NV21 = 0xC0062888;
inline constexpr MediaFormat FORMAT_YUY2 = 0xC0084888;
inline constexpr MediaFormat FORMAT_YVYU = 0xC00A4888;
inline constexpr MediaFormat FORMAT_UYVY = 0xC00C4888;
inline constexpr MediaFormat FORMAT_V210 = 0xC010480A;
inline constexpr MediaFormat FORMAT_BGR = 0xC01AE888;
inline constexpr MediaFormat FORMAT_RGBA = 0xC01DE888;
inline constexpr MediaFormat FORMAT_BGR0 = 0xC01EE888;
inline constexpr MediaFormat FORMAT_BGRA = 0xC01FE888;
inline constexpr MediaFormat FORMAT_A2R10G10B10 = 0xC021E80A;
inline constexpr MediaFormat FORMAT_A2B10G10R10 = 0xC023E80A;
inline constexpr MediaFormat FORMAT_P010 = 0xC804290A;
inline constexpr MediaFormat FORMAT_P210 = 0xC806490A;
inline constexpr MediaFormat FORMAT_Y210 = 0xC808480A;

// The values are those of bits 29 and 30, and IsPictureFormat relies on kVideo and kImage being
// the last two.
enum class MediaClass : uint32_t { kOther, kAudio, kVideo, kImage };

// The mask drops bit 31, so raw and compressed data of one kind share a class: 0xA8001110 >> 29 is
// 5, and 5 & 3 is 1, kAudio.
constexpr MediaClass ClassOf(MediaFormat format) { return static_cast<MediaClass>(format >> 29 & 3); }
constexpr bool IsAudioFormat(MediaFormat format) { return ClassOf(format) == MediaClass::kAudio; }
/// Video or a still image.
constexpr bool IsPictureFormat(MediaFormat format) { return ClassOf(format) >= MediaClass::kVideo; }

/// The first four are the chroma_format_idc of H.264 and H.265.
enum class ColorLayout : uint32_t { k400 = 0, k420 = 1, k422 = 2, k444 = 3, kRgb = 7 };

/// The identifier of planar pictures with samples of `depth` bits.
constexpr MediaFormat PlanarFormat(ColorLayout layout, uint32_t depth) {
  // Bit 31 for uncompressed data, the video class, and 0x800, which the other raw picture
  // identifiers above have set too.
  constexpr MediaFormat kRawPicture = 0xC0000800;
  // Samples deeper than 8 bits take two bytes. Depths above 16 would still get 2, so the result is
  // meaningful up to 16.
  const uint32_t bytes = depth > 8 ? 2 : 1;
  // The layout goes into bits 13 to 15, the bytes per sample start at bit 7, and the depth fills
  // the bits below. For k420 with 10 bits this is 0xC0000800 | 0x2000 | 0x100 | 0x0A, or
  // 0xC000290A. The fields must not overlap, or two formats could get the same identifier.
  return kRawPicture | static_cast<uint32_t>(layout) << 13 | bytes << 7 | (depth & 0x7F);
}

/// A static text; "Unspecified" for an identifier without a name.
const char* GetMediaFormatName(MediaFormat format, bool long_name);

}  // namespace bitstream
