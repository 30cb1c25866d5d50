/*
 * Reads the headers of MPEG-1/2 video from raw bytes into their structs and derives picture size,
 * rates and frame duration from the coded values. Each Parse checks the start code first, and for
 * extensions also the id behind it. Fields are then taken from a bit reader strictly in bitstream
 * order, and SetValid comes last, so an early false leaves a struct partly filled. A sequence
 * header stands alone for MPEG-1; for MPEG-2 the caller parses the extension separately and hands
 * it to ApplyExtension, which recomputes the derived values.
 */
#include "spl/ves/headers.h"

#include <algorithm>
#include <array>
#include <limits>

#include "logging/parser_log.h"
#include "spl/frame/bit_reader.h"
#include "spl/frame/reference_time.h"
#include "spl/ves/start_code.h"
#include "standards/mpeg2_video.h"

namespace SPL_VES {
namespace {

enum ExtensionId { kSequenceExtension = 1, kSequenceDisplayExtension = 2, kPictureCodingExtension = 8 };

constexpr uint32_t kQuantiserMatrixBits = 64 * 8;
constexpr uint64_t kBitRateUnit = 400;

// By frame_rate_code, in the decimals that players show: the standard's rates cut to three places (23.976, 29.97,
// 59.94). 9 is an old encoders' code for 15; the other codes outside the table count as 30.
constexpr std::array<double, 16> kFrameRates = [] {
  std::array<double, 16> rates{};
  rates.fill(30);
  uint32_t code = standards::mpeg2_video::kFirstFrameRateCode;
  for (const auto& [num, den] : standards::mpeg2_video::kFrameRates) {
    // 30000/1001 gives 30000000 / 1001 = 29970, hence 29.97.
    const uint64_t thousandths = uint64_t{num} * 1000 / den;  // cut, not rounded
    rates[code++] = static_cast<double>(thousandths) / 1000;
  }
  rates[9] = 15;
  return rates;
}();

// By aspect_ratio_information, of which 0 is forbidden and 15 reserved.
constexpr std::array<double, 16> kPixelAspectRatios = {1.0,    1.0,    0.6735, 0.7031, 0.7615, 0.8055, 0.8437, 0.8935,
                                                       0.9157, 0.9815, 1.0255, 1.0695, 1.095,  1.1575, 1.2015, 1.0};

// The id is the upper half of the byte behind the start code, so that byte must exist before it is
// read. In 14 8A the id is 1, and the 4 already belongs to the next field.
bool IsExtension(const uint8_t* data, uint32_t size, ExtensionId id) {
  return size > SPL::kStartCodeSize && StartCodeAt(data, size) == kExtensionStartCode &&
         data[SPL::kStartCodeSize] >> 4 == id;
}

// Call only after IsExtension has succeeded: BehindStartCode subtracts the start code's size from
// an unsigned `size`, which would wrap for shorter data.
SPL::BitstreamReader BehindExtensionId(const uint8_t* data, uint32_t size) {
  SPL::BitstreamReader bits = BehindStartCode(data, size);
  bits.SkipBits(4);
  return bits;
}

// The coded values fall as the profile rises, against the order of the enum, so a cast would not
// do. 0x48 is main profile (4) at main level (8).
Profile ProfileOf(uint8_t profile_and_level_indication) {
  switch (profile_and_level_indication >> 4) {
    case 1:
      return Profile::kHigh;
    case 2:
      return Profile::kSpatiallyScalable;
    case 3:
      return Profile::kSnrScalable;
    case 4:
      return Profile::kMain;
    case 5:
      return Profile::kSimple;
    case 8:
      return Profile::k422;
    default:
      return Profile::kUnknown;
  }
}

Level LevelOf(uint8_t profile_and_level_indication) {
  switch (profile_and_level_indication & 0x0F) {
    case 4:
      return Level::kHigh;
    case 5:
      return Level::k422Main;
    case 6:
      return Level::kHigh1440;
    case 8:
      return Level::kMain;
    case 10:
      return Level::kLow;
    default:
      return Level::kUnknown;
  }
}

}  // namespace

bool VESSeqHdr::Parse(const uint8_t* data, uint32_t size, bool strict) {
  Reset();
  if (StartCodeAt(data, size) != kSequenceHeaderCode) return false;
  SPL::BitstreamReader bits = BehindStartCode(data, size);
  horizontal_size = bits.ReadBits(12);
  vertical_size = bits.ReadBits(12);
  aspect_ratio_information = bits.ReadBits(4);
  frame_rate_code = bits.ReadBits(4);
  bit_rate_value = bits.ReadBits(18);
  marker_bit = bits.ReadBit();
  // Bits missing at the end of the data read as zeros, so strict parsing also rejects a header cut
  // off before its marker.
  if (strict && !marker_bit) return false;
  vbv_buffer_size_value = bits.ReadBits(10);
  constrained_parameters_flag = bits.ReadBit();
  load_intra_quantiser_matrix = bits.ReadBit();
  // The matrix has to be passed over, or the next flag would be read from its first bit. The
  // second matrix needs no skip, as nothing behind it is read.
  if (load_intra_quantiser_matrix) bits.SkipBits(kQuantiserMatrixBits);
  load_non_intra_quantiser_matrix = bits.ReadBit();
  if (strict && (aspect_ratio_information == 0 || aspect_ratio_information == 15)) return false;

  // The index has four bits and the table 16 entries, so no range check is needed; the same holds
  // for frame_rate_code. Lenient parsing gets 1.0 for the codes 0 and 15.
  pixel_aspect_ratio = kPixelAspectRatios[aspect_ratio_information];
  // An empty extension contributes zero high bits and a factor of 1/1, which is right for MPEG-1
  // and provisional for MPEG-2.
  ApplyExtension({});
  return SetValid();
}

// ISO/IEC 13818-2, 6.3.3.
void VESSeqHdr::ApplyExtension(const VESSeqExt& extension) {
  // The extension supplies bits 12 and 13: 1 with a coded 3584 makes 4096 + 3584 = 7680. The mask
  // drops high bits from an earlier call, so applying an extension again does not accumulate.
  display_width = horizontal_size = extension.horizontal_size_extension << 12 | (horizontal_size & 0xFFF);
  display_height = vertical_size = extension.vertical_size_extension << 12 | (vertical_size & 0xFFF);
  // Both extension fields are coded less one, so the divisor is never zero. A base rate of 30 with
  // n = 1 and d = 0 becomes 60.
  frame_rate =
      kFrameRates[frame_rate_code] * (extension.frame_rate_extension_n + 1) / (extension.frame_rate_extension_d + 1);
  frame_duration = static_cast<int64_t>(SPL::kUnitsPerSecond / frame_rate);
  // The 12 high and 18 low bits make up to 30 bits, and times 400 that exceeds 32 bits; hence the
  // 64-bit product and the clamp.
  const uint64_t units = uint64_t{extension.bit_rate_extension} << 18 | bit_rate_value;
  bit_rate = std::min<uint64_t>(units * kBitRateUnit, std::numeric_limits<uint32_t>::max());
}

bool VESSeqExt::Parse(const uint8_t* data, uint32_t size, bool strict) {
  Reset();
  if (!IsExtension(data, size, kSequenceExtension)) return false;
  SPL::BitstreamReader bits = BehindExtensionId(data, size);
  profile_and_level_indication = bits.ReadBits(8);
  progressive_sequence = bits.ReadBit();
  chroma_format = bits.ReadBits(2);
  horizontal_size_extension = bits.ReadBits(2);
  vertical_size_extension = bits.ReadBits(2);
  bit_rate_extension = bits.ReadBits(12);
  marker_bit = bits.ReadBit();
  if (strict && !marker_bit) return false;
  vbv_buffer_size_extension = bits.ReadBits(8);
  low_delay = bits.ReadBit();
  frame_rate_extension_n = bits.ReadBits(2);
  frame_rate_extension_d = bits.ReadBits(5);

  level = LevelOf(profile_and_level_indication);
  // Needs `level` first. 0x85 has level code 5, so the profile becomes kMain, although ProfileOf
  // would return k422 for its 8.
  profile = level == Level::k422Main ? Profile::kMain : ProfileOf(profile_and_level_indication);
  // The codes 1 to 3 match the enumerators k420 to k444. A 0 does not fail the parse, so a caller
  // that minds must check chroma_format itself.
  if (chroma_format != 0) chroma = static_cast<ChromaFormat>(chroma_format);
  return SetValid();
}

bool VESGop::Parse(const uint8_t* data, uint32_t size, bool strict) {
  Reset();
  if (StartCodeAt(data, size) != kGroupStartCode) return false;
  SPL::BitstreamReader bits = BehindStartCode(data, size);
  drop_frame_flag = bits.ReadBit();
  time_code_hours = bits.ReadBits(5);
  time_code_minutes = bits.ReadBits(6);
  // The marker lies between minutes and seconds. ReadBit stands left of && so that the bit is
  // consumed in lenient mode too; otherwise the seconds would start one bit early.
  if (!bits.ReadBit() && strict) return false;
  time_code_seconds = bits.ReadBits(6);
  time_code_pictures = bits.ReadBits(6);
  closed_gop = bits.ReadBit();
  broken_link = bits.ReadBit();
  // Five bits can hold hours up to 31 and six bits the other parts up to 63, so damaged codes can
  // exceed the clock's range.
  const bool in_range =
      time_code_hours < 24 && time_code_minutes < 60 && time_code_seconds < 60 && time_code_pictures < 60;
  return SetValid(in_range || !strict);
}

// With 400000 per picture, 01:00:10 and 5 pictures give 3610 s, thus 36100000000 + 2000000 =
// 36102000000.
int64_t VESGop::GetTime(int64_t picture_duration) const {
  const int64_t seconds = (time_code_hours * 60 + time_code_minutes) * 60 + time_code_seconds;
  return seconds * SPL::kUnitsPerSecond + time_code_pictures * picture_duration;
}

bool VESPictureHdr::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (StartCodeAt(data, size) != kPictureStartCode) return false;
  SPL::BitstreamReader bits = BehindStartCode(data, size);
  temporal_reference = bits.ReadBits(10);
  const auto type = static_cast<PictureType>(bits.ReadBits(3));
  vbv_delay = bits.ReadBits(16);
  // Only P and B pictures code the forward pair, and only B pictures the backward pair behind it;
  // for other types these fields are not read.
  if (type == PictureType::kP || type == PictureType::kB) {
    full_pel_forward_vector = bits.ReadBit();
    forward_f_code = bits.ReadBits(3);
  }
  if (type == PictureType::kB) {
    full_pel_backward_vector = bits.ReadBit();
    backward_f_code = bits.ReadBits(3);
  }
  // Three bits can also yield 5 to 7, which have no enumerator. They become kUnknown like 0, and
  // the header is not marked valid, though its other fields stay filled.
  picture_coding_type = type <= PictureType::kD ? type : PictureType::kUnknown;
  return SetValid(picture_coding_type != PictureType::kUnknown);
}

void VESPictureHdr::Dump() const {
  // Indexed by PictureType, so the order must follow that enum.
  static constexpr std::array kNames = {"U", "I", "P", "B", "D"};
  const auto type = static_cast<uint32_t>(picture_coding_type);
  if (type >= kNames.size()) return;
  PARSER_LOG(logging::kTraceCategory, 6, L"%s (%d), temporal_reference %d, vbv_delay %d", kNames[type], type,
             temporal_reference, vbv_delay);
}

bool VESPictureCodingExt::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (!IsExtension(data, size, kPictureCodingExtension)) return false;
  SPL::BitstreamReader bits = BehindExtensionId(data, size);
  // Reads [0][0], [0][1], [1][0], [1][1]: forward before backward, horizontal before vertical.
  for (auto& direction : f_code) {
    for (uint8_t& component : direction) component = bits.ReadBits(4);
  }
  intra_dc_precision = bits.ReadBits(2);
  picture_structure = bits.ReadBits(2);
  top_field_first = bits.ReadBit();
  frame_pred_frame_dct = bits.ReadBit();
  concealment_motion_vectors = bits.ReadBit();
  q_scale_type = bits.ReadBit();
  intra_vlc_format = bits.ReadBit();
  alternate_scan = bits.ReadBit();
  repeat_first_field = bits.ReadBit();
  chroma_420_type = bits.ReadBit();
  progressive_frame = bits.ReadBit();
  composite_display_flag = bits.ReadBit();
  if (composite_display_flag) {
    v_axis = bits.ReadBit();
    field_sequence = bits.ReadBits(3);
    sub_carrier = bits.ReadBit();
    burst_amplitude = bits.ReadBits(7);
    sub_carrier_phase = bits.ReadBits(8);
  }
  return SetValid();
}

bool VESHdrSeqDisplayExt::Parse(const uint8_t* data, uint32_t size, bool strict) {
  Reset();
  if (!IsExtension(data, size, kSequenceDisplayExtension)) return false;
  SPL::BitstreamReader bits = BehindExtensionId(data, size);
  video_format = bits.ReadBits(3);
  colour_description = bits.ReadBit();
  // Without the flag the three codes are absent from the stream, and the display size follows at
  // once.
  if (colour_description) {
    colour_primaries = bits.ReadBits(8);
    transfer_characteristics = bits.ReadBits(8);
    matrix_coefficients = bits.ReadBits(8);
  }
  display_horizontal_size = bits.ReadBits(14);
  marker_bit = bits.ReadBit();
  if (strict && !marker_bit) return false;
  display_vertical_size = bits.ReadBits(14);
  return SetValid();
}

// There are no fields to fill: the start code alone decides, and the payload is left unread.
bool VESHdrUserData::Parse(const uint8_t* data, uint32_t size) {
  return SetValid(StartCodeAt(data, size) == kUserDataStartCode);
}

bool VESSliceHdr::Parse(const uint8_t* data, uint32_t size) {
  // Kept as int so that kNoStartCode, which is -1, falls below the slice range instead of wrapping
  // into it.
  const int code = StartCodeAt(data, size);
  return SetValid(code >= kFirstSliceStartCode && code <= kLastSliceStartCode);
}

}  // namespace SPL_VES
