#include "spl/h263/picture_header.h"

#include <initializer_list>

#include "spl/frame/reference_time.h"

namespace SPL_H263 {
namespace {

constexpr uint8_t kForbiddenFormat = 0;
constexpr uint8_t kCustomFormat = 6;  // Reserved outside OPPTYPE.
constexpr uint8_t kExtendedType = 7;
constexpr uint8_t kOptionalPartPresent = 1;  // UFEP
constexpr uint8_t kExtendedPar = 15;
constexpr int64_t kCustomClockRate = 1'800'000;
constexpr int64_t kStandardFrameDuration = 333'666;

struct Size {
  uint32_t width;
  uint32_t height;
};

Size SizeOf(const H263HdrPicture& picture) {
  static constexpr Size kByFormat[8] = {{0, 0}, {128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
  if (picture.extended_source_format == kCustomFormat) return {(picture.PWI + 1u) * 4, picture.PHI * 4u};
  return kByFormat[picture.source_format == kExtendedType ? picture.extended_source_format : picture.source_format];
}

}  // namespace

bool H263HdrPicture::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (size < 3 || !IsPictureStartCode(data)) return false;
  *this = {};
  SPL::BitstreamReader bits(data, size);
  bits.SkipBits(22);
  TR = bits.ReadBits(8);
  if (bits.ReadBits(2) != 0b10) return false;
  split_screen = bits.ReadBit();
  document_camera = bits.ReadBit();
  full_picture_freeze_release = bits.ReadBit();
  source_format = bits.ReadBits(3);
  if (source_format == kForbiddenFormat || source_format == kCustomFormat) return false;
  if (source_format != kExtendedType) {
    ReadBaselineType(bits);
  } else if (!ReadPlusType(bits)) {
    return false;
  }
  if (bits.ReadBit()) bits.SkipBits(2);  // CPM, PSBI
  if (extended_source_format == kCustomFormat && !ReadCustomFormat(bits)) return false;
  if (custom_pcf) {
    clock_conversion_code = bits.ReadBit();
    clock_divisor = bits.ReadBits(7);
  }
  return SetValid(!bits.HasError());
}

void H263HdrPicture::ReadBaselineType(SPL::BitstreamReader& bits) {
  picture_coding_type = bits.ReadBit();
  unrestricted_motion_vector = bits.ReadBit();
  syntax_based_arithmetic_coding = bits.ReadBit();
  advanced_prediction = bits.ReadBit();
  pb_frames = bits.ReadBit();
  picture_type = picture_coding_type ? PictureType::kP : PictureType::kI;
  bits.SkipBits(5);  // PQUANT
}

bool H263HdrPicture::ReadPlusType(SPL::BitstreamReader& bits) {
  UFEP = bits.ReadBits(3);
  if (UFEP == kOptionalPartPresent && !ReadOptionalPlusType(bits)) return false;
  picture_type_code = bits.ReadBits(3);
  RPR = bits.ReadBit();
  RRU = bits.ReadBit();
  rounding_type = bits.ReadBit();
  const auto type = static_cast<PictureType>(picture_type_code + 1);
  picture_type = type <= PictureType::kEP ? type : PictureType::kReserved;
  return bits.ReadBits(3) == 0b001;
}

bool H263HdrPicture::ReadOptionalPlusType(SPL::BitstreamReader& bits) {
  extended_source_format = bits.ReadBits(3);
  for (uint8_t* option : {&custom_pcf, &UMV, &SAC, &AP, &AIC, &DF, &SS, &RPS, &ISD, &AIV, &MQ})
    *option = bits.ReadBit();
  return bits.ReadBits(4) == 0b1000;
}

bool H263HdrPicture::ReadCustomFormat(SPL::BitstreamReader& bits) {
  pixel_aspect_ratio_code = bits.ReadBits(4);
  PWI = bits.ReadBits(9);
  if (!bits.ReadBit()) return false;
  PHI = bits.ReadBits(9);
  if (pixel_aspect_ratio_code == kExtendedPar) {
    par_width = bits.ReadBits(8);
    par_height = bits.ReadBits(8);
  }
  return true;
}

uint32_t H263HdrPicture::GetWidth() const { return SizeOf(*this).width; }

uint32_t H263HdrPicture::GetHeight() const { return SizeOf(*this).height; }

int64_t H263HdrPicture::GetFrameDuration() const {
  if (!custom_pcf || clock_divisor == 0) return kStandardFrameDuration;
  return SPL::kUnitsPerSecond * (1000 + clock_conversion_code) * clock_divisor / kCustomClockRate;
}

}  // namespace SPL_H263
