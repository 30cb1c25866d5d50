#include "spl/vc1/headers.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "spl/frame/reference_time.h"
#include "spl/ves/start_code.h"

namespace SPL_VC1 {
namespace {

using SPL_VES::StartCodeAt;

constexpr uint8_t kMaxLevel = 4;
constexpr uint8_t kColorDiff420 = 1;
constexpr uint16_t kMaxCodedSize = 2000;
constexpr uint8_t kExplicitAspectRatio = 15;
constexpr int32_t kPalFrameDuration = 400'000;
constexpr int32_t kNtscFrameDuration = 333'666;

// Table 7, by ASPECT_RATIO.
constexpr std::pair<uint16_t, uint16_t> kAspectRatios[kExplicitAspectRatio] = {
    {1, 1},   {1, 1},   {12, 11}, {10, 11}, {16, 11}, {40, 33},  {24, 11}, {20, 11},
    {32, 11}, {80, 33}, {18, 11}, {15, 11}, {64, 33}, {160, 99}, {0, 0}};

// By FRAMERATENR and FRAMERATEDR, from 1 on.
constexpr std::array kFrameRateNumerators = {24'000, 25'000, 30'000, 50'000, 60'000, 48'000, 72'000};
constexpr std::array kFrameRateDenominators = {1000, 1001};

// Annex E escapes the bytes behind a start code as H.264 does.
SPL::BitstreamReader Unescaped(const uint8_t* data, uint32_t size) {
  return SPL_VES::BehindStartCode(data, size, /*remove_emulation_prevention=*/true);
}

}  // namespace

bool VC1HdrSequenceLayer::Parse(const uint8_t* data, uint32_t size) {
  Reset();
  if (StartCodeAt(data, size) != kSequenceStartCode) return false;
  *this = {};
  SPL::BitstreamReader bits = Unescaped(data, size);
  PROFILE = bits.ReadBits(2);
  if (PROFILE == kAdvancedProfile) return SetValid(ReadAdvanced(bits) && !bits.HasError());
  if (PROFILE != kComplexProfile) {
    ReadSimpleOrMain(bits);
    SetValid(!bits.HasError());
  }
  return false;
}

void VC1HdrSequenceLayer::ReadSimpleOrMain(SPL::BitstreamReader& bits) {
  RES_SM = bits.ReadBits(2);
  FRMRTQ_POSTPROC = bits.ReadBits(3);
  BITRTQ_POSTPROC = bits.ReadBits(5);
  LOOPFILTER = bits.ReadBit();
  RES_X8 = bits.ReadBit();
  MULTIRES = bits.ReadBit();
  RES_FASTTX = bits.ReadBit();
  FASTUVMC = bits.ReadBit();
  EXTENDED_MV = bits.ReadBit();
  DQUANT = bits.ReadBits(2);
  VSTRANSFORM = bits.ReadBit();
  RES_TRANSTAB = bits.ReadBit();
  OVERLAP = bits.ReadBit();
  SYNCMARKER = bits.ReadBit();
  RANGERED = bits.ReadBit();
  MAXBFRAMES = bits.ReadBits(3);
  QUANTIZER = bits.ReadBits(2);
  FINTERPFLAG = bits.ReadBit();
  RES_RTM_FLAG = bits.ReadBit();
}

bool VC1HdrSequenceLayer::ReadAdvanced(SPL::BitstreamReader& bits) {
  LEVEL = bits.ReadBits(3);
  if (LEVEL > kMaxLevel) return false;
  COLORDIFF_FORMAT = bits.ReadBits(2);
  if (COLORDIFF_FORMAT != kColorDiff420) return false;
  FRMRTQ_POSTPROC = bits.ReadBits(3);
  BITRTQ_POSTPROC = bits.ReadBits(5);
  POSTPROCFLAG = bits.ReadBit();
  MAX_CODED_WIDTH = bits.ReadBits(12);
  MAX_CODED_HEIGHT = bits.ReadBits(12);
  PULLDOWN = bits.ReadBit();
  INTERLACE = bits.ReadBit();
  TFCNTRFLAG = bits.ReadBit();
  FINTERPFLAG = bits.ReadBit();
  bits.SkipBits(1);  // RESERVED
  PSF = bits.ReadBit();
  DISPLAY_EXT = bits.ReadBit();
  if (DISPLAY_EXT) ReadDisplayExtension(bits);
  HRD_PARAM_FLAG = bits.ReadBit();
  if (HRD_PARAM_FLAG) ReadHrd(bits);
  return MAX_CODED_WIDTH <= kMaxCodedSize && MAX_CODED_HEIGHT <= kMaxCodedSize;
}

void VC1HdrSequenceLayer::ReadDisplayExtension(SPL::BitstreamReader& bits) {
  DISP_HORIZ_SIZE = bits.ReadBits(14);
  DISP_VERT_SIZE = bits.ReadBits(14);
  ASPECT_RATIO_FLAG = bits.ReadBit();
  if (ASPECT_RATIO_FLAG) ReadAspectRatio(bits);
  FRAMERATE_FLAG = bits.ReadBit();
  if (FRAMERATE_FLAG) {
    FRAMERATEIND = bits.ReadBit();
    if (FRAMERATEIND) {
      FRAMERATEEXP = bits.ReadBits(16);
    } else {
      FRAMERATENR = bits.ReadBits(8);
      FRAMERATEDR = bits.ReadBits(4);
    }
  }
  COLOR_FORMAT_FLAG = bits.ReadBit();
  if (COLOR_FORMAT_FLAG) {
    COLOR_PRIM = bits.ReadBits(8);
    TRANSFER_CHAR = bits.ReadBits(8);
    MATRIX_COEF = bits.ReadBits(8);
  }
}

void VC1HdrSequenceLayer::ReadAspectRatio(SPL::BitstreamReader& bits) {
  ASPECT_RATIO = bits.ReadBits(4);
  if (ASPECT_RATIO == kExplicitAspectRatio) {
    aspect_horizontal = bits.ReadBits(8) + 1;
    aspect_vertical = bits.ReadBits(8) + 1;
  } else {
    std::tie(aspect_horizontal, aspect_vertical) = kAspectRatios[ASPECT_RATIO];
  }
}

void VC1HdrSequenceLayer::ReadHrd(SPL::BitstreamReader& bits) {
  HRD_NUM_LEAKY_BUCKETS = bits.ReadBits(5);
  BIT_RATE_EXPONENT = bits.ReadBits(4);
  BUFFER_SIZE_EXPONENT = bits.ReadBits(4);
  for (size_t bucket = 0; bucket < HRD_NUM_LEAKY_BUCKETS; ++bucket) {
    HRD_RATE[bucket] = bits.ReadBits(16);
    HRD_BUFFER[bucket] = bits.ReadBits(16);
  }
}

int32_t VC1HdrSequenceLayer::GetFrameDuration() const {
  if (IsValid() && FRAMERATE_FLAG) {
    // FRAMERATEEXP counts in 1/32 Hz.
    if (FRAMERATEIND) return SPL::kUnitsPerSecond * 32 / (FRAMERATEEXP + 1);
    const size_t numerator = FRAMERATENR - 1;
    const size_t denominator = FRAMERATEDR - 1;
    if (numerator < kFrameRateNumerators.size() && denominator < kFrameRateDenominators.size()) {
      return SPL::kUnitsPerSecond * kFrameRateDenominators[denominator] / kFrameRateNumerators[numerator];
    }
  }
  const int lines = MAX_CODED_HEIGHT * 2 + 2;
  return lines == 576 || lines == 288 ? kPalFrameDuration : kNtscFrameDuration;
}

bool VC1HdrEntryPoint::Parse(const uint8_t* data, uint32_t size, const VC1HdrSequenceLayer& sequence) {
  Reset();
  if (StartCodeAt(data, size) != kEntryPointStartCode || !sequence.IsValid()) return false;
  SPL::BitstreamReader bits = Unescaped(data, size);
  BROKEN_LINK = bits.ReadBit();
  CLOSED_ENTRY = bits.ReadBit();
  PANSCAN_FLAG = bits.ReadBit();
  REFDIST_FLAG = bits.ReadBit();
  LOOPFILTER = bits.ReadBit();
  FASTUVMC = bits.ReadBit();
  EXTENDED_MV = bits.ReadBit();
  DQUANT = bits.ReadBits(2);
  VSTRANSFORM = bits.ReadBit();
  OVERLAP = bits.ReadBit();
  QUANTIZER = bits.ReadBits(2);
  if (sequence.HRD_PARAM_FLAG) {
    const size_t buckets = std::min<size_t>(sequence.HRD_NUM_LEAKY_BUCKETS, kMaxLeakyBuckets);
    for (size_t bucket = 0; bucket < buckets; ++bucket) HRD_FULL[bucket] = bits.ReadBits(8);
  }
  CODED_SIZE_FLAG = bits.ReadBit();
  if (CODED_SIZE_FLAG) {
    CODED_WIDTH = bits.ReadBits(12);
    CODED_HEIGHT = bits.ReadBits(12);
  }
  if (EXTENDED_MV) EXTENDED_DMV = bits.ReadBit();
  RANGE_MAPY_FLAG = bits.ReadBit();
  if (RANGE_MAPY_FLAG) RANGE_MAPY = bits.ReadBits(3);
  RANGE_MAPUV_FLAG = bits.ReadBit();
  if (RANGE_MAPUV_FLAG) RANGE_MAPUV = bits.ReadBits(3);
  return SetValid(!bits.HasError());
}

bool VC1HdrPictureLayer::Parse(const uint8_t* data, uint32_t size, const VC1HdrSequenceLayer& sequence) {
  Reset();
  if (StartCodeAt(data, size) != kFrameStartCode || !sequence.IsValid()) return false;
  SPL::BitstreamReader bits = Unescaped(data, size);
  RPTFRM = TFF = RFF = 0;
  if (sequence.PROFILE == kAdvancedProfile) {
    ReadAdvancedType(bits, sequence);
  } else {
    ReadSimpleOrMainType(bits, sequence);
  }
  if (sequence.TFCNTRFLAG) TFCNTR = bits.ReadBits(8);
  if (sequence.PULLDOWN && sequence.INTERLACE && !sequence.PSF) {
    TFF = bits.ReadBit();
    RFF = bits.ReadBit();
  } else if (sequence.PULLDOWN) {
    RPTFRM = bits.ReadBits(2);
  }
  return SetValid(!bits.HasError());
}

void VC1HdrPictureLayer::ReadSimpleOrMainType(SPL::BitstreamReader& bits, const VC1HdrSequenceLayer& sequence) {
  if (sequence.FINTERPFLAG) INTERPFRM = bits.ReadBit();
  FRMCNT = bits.ReadBits(2);
  if (sequence.RANGERED) RANGEREDFRM = bits.ReadBit();
  if (bits.ReadBit()) {
    picture_type = PictureType::kP;
  } else {
    picture_type = sequence.MAXBFRAMES == 0 || bits.ReadBit() ? PictureType::kI : PictureType::kB;
  }
}

void VC1HdrPictureLayer::ReadAdvancedType(SPL::BitstreamReader& bits, const VC1HdrSequenceLayer& sequence) {
  using enum PictureType;
  FCM = FrameCodingMode::kProgressive;
  if (sequence.INTERLACE && bits.ReadBit()) {
    FCM = bits.ReadBit() ? FrameCodingMode::kFieldInterlace : FrameCodingMode::kFrameInterlace;
  }
  if (FCM == FrameCodingMode::kFieldInterlace) {
    static constexpr std::array kByFptype = {kI, kI, kP, kP, kB, kB, kBI, kBI};
    picture_type = kByFptype[bits.ReadBits(3)];
    return;
  }
  static constexpr std::array kByLeadingOnes = {kP, kB, kI, kBI, kSkipped};
  size_t ones = 0;
  while (ones + 1 < kByLeadingOnes.size() && bits.ReadBit()) ++ones;
  picture_type = kByLeadingOnes[ones];
}

bool VC1HdrPictureLayer::IsReference() const {
  return picture_type == PictureType::kI || picture_type == PictureType::kP || picture_type == PictureType::kSkipped;
}

}  // namespace SPL_VC1
