/*
 * Turns a MediaFormat identifier into a static name, long or short, by searching one constant
 * table. Most rows are written out, while the planar picture formats are generated by macros,
 * which build the identifier with PlanarFormat and both names from the same depth. An identifier
 * that has no row gets a fallback text, so callers never receive null.
 */
#include "bitstream/common/media_format.h"

#include <algorithm>
#include <iterator>

namespace bitstream {
namespace {

// One row of the table. Both names point to string literals, so the pointers that
// GetMediaFormatName hands out stay valid for the whole run.
struct FormatName {
  MediaFormat format;
  const char* long_name;
  const char* short_name;
};

// Builds one row. For k420 and 10 with "YUV, 4:2:0" and "YUV420" it gives
// PlanarFormat(ColorLayout::k420, 10), "YUV, 4:2:0, 10 bit" and "YUV420_10". The depth must be a
// plain number, since its spelling becomes part of the names, and the names must be string
// literals, since they are joined at compile time.
#define PLANAR(layout, depth, long_name, short_name) \
  { PlanarFormat(ColorLayout::layout, depth), long_name ", " #depth " bit", short_name "_" #depth }
// Nine rows, one for each depth from 8 to 16. The variable arguments carry the long and the short
// name together, and PLANAR receives them as two arguments; commas inside the quoted names do not
// split them. There is no comma at the end, so each use in the table adds its own.
#define PLANAR_8_TO_16(layout, ...)                                                                      \
  PLANAR(layout, 8, __VA_ARGS__), PLANAR(layout, 9, __VA_ARGS__), PLANAR(layout, 10, __VA_ARGS__),       \
      PLANAR(layout, 11, __VA_ARGS__), PLANAR(layout, 12, __VA_ARGS__), PLANAR(layout, 13, __VA_ARGS__), \
      PLANAR(layout, 14, __VA_ARGS__), PLANAR(layout, 15, __VA_ARGS__), PLANAR(layout, 16, __VA_ARGS__)

// The order of the rows matters only if two share an identifier, as the search stops at the first
// match. YV12 (0xC0022888) and planar 4:2:0 with 8 bits (0xC0002888) are different identifiers and
// so have separate rows. A new format constant needs a row here, or its name is "Unspecified".
constexpr FormatName kNames[] = {
    {FORMAT_Y4M, "Y4M", "Y4M"},
    {FORMAT_IVF, "IVF", "IVF"},
    {FORMAT_UTF8, "UTF-8", "UTF8"},
    {FORMAT_MPEG1S, "MPEG1 System Stream", "MPEG1S"},
    {FORMAT_M2PS, "MPEG2 Program Stream", "M2PS"},
    {FORMAT_M2TS, "MPEG2 Transport Stream", "M2TS"},
    {FORMAT_M2TS_192, "BDAV MPEG2 Transport Stream", "M2TS_192"},
    {FORMAT_M2TS_204, "RS(204,188) coded MPEG2 Transport Stream", "M2TS_204"},
    {FORMAT_M2TS_208, "RS(207,187) coded MPEG2 Transport Stream", "M2TS_208"},
    {FORMAT_MP4, "MP4", "MP4"},
    {FORMAT_ST291, "Ancillary Data Packet", "ST291"},
    {FORMAT_MXF, "MXF", "MXF"},
    {FORMAT_ST2038, "Ancillary Data Packets in MPEG2 TS", "ST2038"},
    {FORMAT_SCTE35, "SCTE-35 splice_info_section", "SCTE35"},
    {FORMAT_SCTE104, "SCTE-104 multiple_operation_message", "SCTE104"},
    {FORMAT_DVB_T2MI, "DVB-T2 Modulator Interface", "DVB_T2MI"},
    {FORMAT_DVB_AIT, "Application Information Table", "DVB_AIT"},
    {FORMAT_DVB_TTX, "DVB Teletext", "DVB_TTX"},
    {FORMAT_DVB_SUB, "DVB Subtitles", "DVB_SUB"},
    {FORMAT_BMP, "BMP", "BMP"},
    {FORMAT_WAV, "WAV", "WAV"},
    {FORMAT_AVI, "AVI", "AVI"},
    {FORMAT_MKV, "MKV", "MKV"},
    {FORMAT_DVD_A, "DVD-Audio", "DVD_A"},
    {FORMAT_AUDIO, "Audio elementary stream", "AUDIO"},
    {FORMAT_MPEG1A, "MPEG1 Audio", "MPEG1A"},
    {FORMAT_MPEG2A, "MPEG2 Audio", "MPEG2A"},
    {FORMAT_AAC_ADTS, "AAC ADTS", "AAC_ADTS"},
    {FORMAT_AAC_RAW, "AAC MP4A", "AAC_RAW"},
    {FORMAT_AAC_ADIF, "AAC ADIF", "AAC_ADIF"},
    {FORMAT_AAC_LOAS, "AAC LOAS", "AAC_LOAS"},
    {FORMAT_ST302, "AES3 in MPEG2 TS", "ST302"},
    {FORMAT_AC3, "AC3", "AC3"},
    {FORMAT_EAC3, "E-AC3", "EAC3"},
    {FORMAT_FLAC, "FLAC", "FLAC"},
    {FORMAT_OGG, "OGG", "OGG"},
    {FORMAT_OPUS, "OPUS", "OPUS"},
    {FORMAT_VIDEO, "Video elementary stream", "VIDEO"},
    {FORMAT_H263, "H.263", "H263"},
    {FORMAT_MPEG1V, "MPEG1 Video", "MPEG1V"},
    {FORMAT_MPEG2V, "MPEG2 Video", "MPEG2V"},
    {FORMAT_JXES, "JPEG XS video elementary stream", "JXES"},
    {FORMAT_AVC, "AVC", "AVC"},
    {FORMAT_AVC_RAW, "AVC RAW", "AVC_RAW"},
    {FORMAT_MPEG4, "MPEG4 Part-2 Video", "MPEG4"},
    {FORMAT_HEVC, "HEVC", "HEVC"},
    {FORMAT_HEVC_RAW, "HEVC RAW", "HEVC_RAW"},
    {FORMAT_PRORES, "Apple ProRes", "PRORES"},
    {FORMAT_DV, "DV", "DV"},
    {FORMAT_THEORA, "Theora", "THEORA"},
    {FORMAT_DAALA, "Daala", "DAALA"},
    {FORMAT_VP8, "VP8", "VP8"},
    {FORMAT_VP9, "VP9", "VP9"},
    {FORMAT_AV1, "AV1", "AV1"},
    {FORMAT_JPEG, "JPEG", "JPEG"},
    {FORMAT_JPEG2K, "JPEG 2000", "JPEG2K"},
    {FORMAT_JXSC, "JPEG XS codestream", "JXSC"},
    {FORMAT_PNG, "PNG", "PNG"},
    {FORMAT_PCM, "PCM", "PCM"},
    {FORMAT_PCM_U8, "PCM u8", "PCM_U8"},
    {FORMAT_PCM_U16, "PCM u16le", "PCM_U16"},
    {FORMAT_PCM_U20, "PCM u20le", "PCM_U20"},
    {FORMAT_PCM_U24, "PCM u24le", "PCM_U24"},
    {FORMAT_PCM_U32, "PCM u32le", "PCM_U32"},
    {FORMAT_PCM_S8, "PCM s8", "PCM_S8"},
    {FORMAT_PCM_S16, "PCM s16le", "PCM_S16"},
    {FORMAT_PCM_S20, "PCM s20le", "PCM_S20"},
    {FORMAT_PCM_S24, "PCM s24le", "PCM_S24"},
    {FORMAT_PCM_S32, "PCM s32le", "PCM_S32"},
    {FORMAT_PCM_FLOAT, "PCM flt", "PCM_FLOAT"},
    {FORMAT_PCM_F32, "PCM f32le", "PCM_F32"},
    {FORMAT_PCM_F64, "PCM f64le", "PCM_F64"},
    {FORMAT_YV12, "YV12, 4:2:0, 8 bit", "YV12"},
    {FORMAT_YV16, "YV16, 4:2:2, 8 bit", "YV16"},
    {FORMAT_NV12, "NV12, 4:2:0, 8 bit, semi-planar", "NV12"},
    {FORMAT_NV21, "NV21, 4:2:2, 8 bit, semi-planar", "NV21"},
    {FORMAT_YUY2, "YUY2, 4:2:2, 8 bit, Y-U-Y-V", "YUY2"},
    {FORMAT_YVYU, "YVYU, 4:2:2, 8 bit, Y-V-Y-U", "YVYU"},
    {FORMAT_UYVY, "UYVY, 4:2:2, 8 bit, U-Y-V-Y", "UYVY"},
    {FORMAT_V210, "V210, 4:2:2, 10 bit, V-Y-U-Y", "V210"},
    {FORMAT_BGR, "BGR, 8 bit, B-G-R", "BGR"},
    {FORMAT_RGBA, "RGBA, 8 bit, R-G-B-A", "RGBA"},
    {FORMAT_BGR0, "BGR0, 8 bit, B-G-R-0", "BGR0"},
    {FORMAT_BGRA, "BGRA, 8 bit, B-G-R-A", "BGRA"},
    {FORMAT_A2R10G10B10, "A2R10G10B10, 10 bit, B10-G10-R10-A2", "A2R10G10B10"},
    {FORMAT_A2B10G10R10, "A2B10G10R10, 10 bit, R10-G10-B10-A2", "A2B10G10R10"},
    {FORMAT_P010, "P010, 4:2:0, 10 bit, semi-planar", "P010"},
    {FORMAT_P210, "P210, 4:2:2, 10 bit, semi-planar", "P210"},
    {FORMAT_Y210, "Y210, 4:2:2, 10 bit, Y-U-Y-V", "Y210"},
    PLANAR_8_TO_16(k400, "YUV, 4:0:0", "YUV400"),
    PLANAR_8_TO_16(k420, "YUV, 4:2:0", "YUV420"),
    PLANAR_8_TO_16(k422, "YUV, 4:2:2", "YUV422"),
    PLANAR_8_TO_16(k444, "YUV, 4:4:4", "YUV444"),
    PLANAR_8_TO_16(kRgb, "rgb", "RGB"),
};

}  // namespace

// The search is linear over the whole table and compares the full identifier, so one that differs
// in a single bit does not match. 0, which stands for no format, has no row.
const char* GetMediaFormatName(MediaFormat format, bool long_name) {
  const FormatName* row = std::ranges::find(kNames, format, &FormatName::format);
  // Checked before the row is used, because the end pointer must not be dereferenced.
  if (row == std::end(kNames)) return "Unspecified";
  return long_name ? row->long_name : row->short_name;
}

}  // namespace bitstream
