/*
 * Turns stream format records into names and one-line texts, and stores the video signal codes so
 * that 0 means not given. SetSignalType converts the coded values on the way in and SignalTypeText
 * converts them back for printing, so both must swap the same codes. Tables indexed by value are
 * read through RowOr, which supplies a fallback for values without a row. FormatVideoInfo joins
 * the results of Reduced, ScanText and SignalTypeText; FormatAudioInfo joins the channel texts
 * that Positions allows.
 */
#include "bitstream/common/media_info.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <numeric>
#include <string>
#include <utility>

#include "platform/text.h"

namespace bitstream {
namespace {

/// H.273's code for unspecified primaries, transfer characteristics and matrix coefficients.
constexpr int32_t kUnspecifiedColour = 2;

struct ChannelNames {
  const char* name = "";
  const char* text = "";
};

// The row number is the ChannelPosition value, so rows must keep the enumerator order: value 3
// gives FRONT_CENTER.
constexpr ChannelNames kChannels[] = {
    {"NONE", "None"},
    {"FRONT_LEFT", "FrontLeft"},
    {"FRONT_RIGHT", "FrontRight"},
    {"FRONT_CENTER", "FrontCenter"},
    {"LFE1", "LFE"},
    {"REAR_LEFT", "RearLeft"},
    {"REAR_RIGHT", "RearRight"},
    {"FRONT_LEFT_OF_CENTER", "FrontLeftCenter"},
    {"FRONT_RIGHT_OF_CENTER", "FrontRightCenter"},
    {"BACK_CENTER", "BackCenter"},
    {"LFE2", "LFE2"},
    {"SIDE_LEFT", "SideLeft"},
    {"SIDE_RIGHT", "SideRight"},
    {"TOP_FRONT_LEFT", "TopFrontLeft"},
    {"TOP_FRONT_RIGHT", "TopFrontRight"},
    {"TOP_FRONT_CENTER", "TopFrontCenter"},
    {"TOP_CENTER", "TopCenter"},
    {"TOP_REAR_LEFT", "RearLeft"},
    {"TOP_REAR_RIGHT", "RearRight"},
    {"TOP_SIDE_LEFT", "TopSideLeft"},
    {"TOP_SIDE_RIGHT", "TopSideRight"},
    {"TOP_REAR_CENTER", "TopRearCenter"},
    {"BOTTOM_FRONT_CENTER", "BottomFrontCenter"},
    {"BOTTOM_FRONT_LEFT", "BottomFrontLeft"},
    {"BOTTOM_FRONT_RIGHT", "BottomFrontRight"},
    {"WIDE_LEFT", "WideLeft"},
    {"WIDE_RIGHT", "WideRight"},
    {"SURROUND_LEFT", "SurroundLeft"},
    {"SURROUND_RIGHT", "SurroundRight"},
};

// Pairs to be searched instead of an indexed table, because the values are sparse sums of bits up
// to 170.
constexpr std::pair<PicStruct, const char*> kPicStructNames[] = {
    {E_PIC_STRUCT_UNKNOWN, "UNKNOWN"},
    {E_PIC_STRUCT_PROGRESSIVE, "PROGRESSIVE"},
    {E_PIC_STRUCT_INTERLACED, "INTERLACED"},
    {E_PIC_STRUCT_INTERLACED_TFF, "INTERLACED_TFF"},
    {E_PIC_STRUCT_INTERLACED_BFF, "INTERLACED_BFF"},
    {E_PIC_STRUCT_INTERLACED_FRAME, "INTERLACED_FRAME"},
    {E_PIC_STRUCT_FRAME_TFF, "FRAME_TFF"},
    {E_PIC_STRUCT_FRAME_BFF, "FRAME_BFF"},
    {E_PIC_STRUCT_INTERLACED_FIELD, "INTERLACED_FIELD"},
    {E_PIC_STRUCT_FIELD_TFF, "FIELD_TFF"},
    {E_PIC_STRUCT_FIELD_BFF, "FIELD_BFF"},
    {E_PIC_STRUCT_FIELD_TOP, "FIELD_TOP"},
    {E_PIC_STRUCT_FIELD_TOP_TFF, "FIELD_TOP_TFF"},
    {E_PIC_STRUCT_FIELD_TOP_BFF, "FIELD_TOP_BFF"},
    {E_PIC_STRUCT_FIELD_BOT, "FIELD_BOT"},
    {E_PIC_STRUCT_FIELD_BOT_TFF, "FIELD_BOT_TFF"},
    {E_PIC_STRUCT_FIELD_BOT_BFF, "FIELD_BOT_BFF"},
};

constexpr const char* kVideoFormatNames[] = {"UNSPECIFIED", "PAL", "NTSC", "SECAM", "MAC", "COMPONENT"};
// Indexed by the stored value, not the coded one, so IDENTITY sits at 2. MatrixCoeffs has no value
// 3; the empty row keeps FCC at 4.
constexpr const char* kMatrixNames[] = {"UNKNOWN",    "BT_709",     "IDENTITY", "",      "FCC",
                                        "BT_470_B_G", "BT_601_525", "ST_240M",  "YCgCo", "BT_2020_NC",
                                        "BT_2020_C",  "ST_2085",    "NC",       "C",     "BT_2100"};

template <typename T, size_t kSize>
T RowOr(const T (&table)[kSize], int32_t index, T otherwise) {
  // The cast turns a negative index into a huge one, so a single comparison rejects both ends: -1
  // becomes 4294967295 and gives `otherwise`.
  return static_cast<uint32_t>(index) < kSize ? table[index] : otherwise;
}

/// Exchanges 0 with the standard's code for "unspecified", which converts in both directions.
constexpr int32_t SwapWithZero(int32_t code, int32_t unspecified) {
  return code == 0 ? unspecified : code == unspecified ? 0 : code;
}

/// In lowest terms; 0:1 for a denominator of 0.
std::pair<int64_t, int64_t> Reduced(int64_t num, int64_t den) {
  // A nonzero denominator also makes the divisor nonzero, so this test covers both divisions, even
  // for a numerator of 0: 0/5 becomes 0:1.
  if (den == 0) return {0, 1};
  const int64_t divisor = std::gcd(num, den);
  return {num / divisor, den / divisor};
}

std::string SignalTypeText(const VideoInfo& info) {
  const bool has_colour = info.colour_primaries || info.transfer_characteristics || info.matrix_coeffs;
  if (!has_colour && !info.video_format && !info.full_range) return "";
  // The number is the stream's code, but the name is looked up by the stored value: a format not
  // given prints 5(UNSPECIFIED), component prints 0(COMPONENT).
  std::string video =
      platform::Format(" video:%d(%s)%s", SwapWithZero(info.video_format, E_VIDEO_FORMAT_COMPONENT),
                       RowOr(kVideoFormatNames, info.video_format, ""), info.full_range ? ",full-range" : "");
  if (!has_colour) return video;
  const auto coded = [](int32_t value) { return value ? value & 0xFF : kUnspecifiedColour; };
  return video + platform::Format(
                     " colour:%d,%d,%d(%s)", coded(info.colour_primaries), coded(info.transfer_characteristics),
                     SwapWithZero(info.matrix_coeffs, kUnspecifiedColour), RowOr(kMatrixNames, info.matrix_coeffs, ""));
}

const char* ScanText(PicStruct pic_struct) {
  // All bits of a field order must be set: 102 contains 6 and gives i(tff), 42 contains 10 and
  // gives i(bff), 18 contains neither and gives i.
  const auto has = [pic_struct](PicStruct bits) { return (pic_struct & bits) == bits; };
  if (pic_struct == E_PIC_STRUCT_PROGRESSIVE) return "p";
  return has(E_PIC_STRUCT_INTERLACED_TFF) ? "i(tff)" : has(E_PIC_STRUCT_INTERLACED_BFF) ? "i(bff)" : "i";
}

}  // namespace

std::span<const ChannelPosition> AudioInfo::Positions() const {
  // Clamping keeps the view inside the 255 entries: a count of -1 gives an empty span, and 300
  // gives 255 positions.
  return std::span(channel_position).first(std::clamp<int32_t>(channel_count, 0, channel_position.size()));
}

void VideoInfo::SetSignalType(uint32_t coded_format, bool is_full_range, uint32_t primaries, uint32_t transfer,
                              uint32_t matrix) {
  // H.273 reserves code 0 for primaries and transfer, so folding 2 into 0 loses no meaning. For
  // the matrix 0 means identity, which is why that code is swapped instead.
  const auto stored = [](int32_t code) { return code == kUnspecifiedColour ? 0 : code; };
  video_format = static_cast<VideoFormat>(SwapWithZero(coded_format, E_VIDEO_FORMAT_COMPONENT));
  full_range = is_full_range;
  colour_primaries = stored(primaries);
  transfer_characteristics = stored(transfer);
  matrix_coeffs = static_cast<MatrixCoeffs>(SwapWithZero(matrix, kUnspecifiedColour));
}

const char* ChannelPositionName(ChannelPosition position) { return RowOr(kChannels, position, {}).name; }

const char* PicStructName(PicStruct pic_struct) {
  for (const auto& [value, name] : kPicStructNames) {
    if (value == pic_struct) return name;
  }
  return "";
}

int FormatAudioInfo(char* buffer, size_t size, const AudioInfo& info) {
  std::string positions;
  // A first position of NONE suppresses the whole list, whatever the later entries hold.
  if (info.channel_position[0] != E_CHANNEL_NONE) {
    for (const ChannelPosition position : info.Positions()) {
      positions += positions.empty() ? ' ' : '-';
      positions += RowOr(kChannels, position, {}).text;
    }
  }
  return std::snprintf(buffer, size, "%s %d Hz %d Channels%s", GetMediaFormatName(info.sample_format, false),
                       info.sample_rate, info.channel_count, positions.c_str());
}

int FormatVideoInfo(char* buffer, size_t size, const VideoInfo& info) {
  // The sample aspect is the display aspect times height over width: 1440x1080 at 16:9 gives
  // 17280:12960, or 4:3. The 64-bit factors keep the products from overflowing 32 bits.
  const auto [sar_num, sar_den] =
      Reduced(int64_t{info.height} * info.aspect.num, int64_t{info.width} * info.aspect.den);
  // Reducing first decides the decimals below: 50/2 becomes 25/1 and prints 25, while 30000/1001
  // stays and prints 29.97. A missing rate becomes 0/1, so the division stays defined.
  const auto [frames, seconds] = Reduced(info.framerate.num, info.framerate.den);
  return std::snprintf(buffer, size, "%s %dx%d/%.*f%s SAR %" PRId64 ":%" PRId64 " DAR %d:%d%s",
                       GetMediaFormatName(info.pixel_format, false), info.width, info.height, seconds > 1 ? 2 : 0,
                       static_cast<double>(frames) / static_cast<double>(seconds), ScanText(info.pic_struct), sar_num,
                       sar_den, info.aspect.num, info.aspect.den, SignalTypeText(info).c_str());
}

}  // namespace bitstream
