// The sequence layer, the entry point and the start of the picture layer of VC-1 (SMPTE 421M).
//
// Every Parse takes the bytes from the start code on, and fails when they end before the last field kept.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "spl/frame/bit_reader.h"
#include "spl/frame/header.h"

namespace SPL_VC1 {

enum StartCode { kFrameStartCode = 0x0D, kEntryPointStartCode = 0x0E, kSequenceStartCode = 0x0F };

enum Profile : uint8_t { kSimpleProfile, kMainProfile, kComplexProfile, kAdvancedProfile };

enum class FrameCodingMode : uint32_t { kProgressive = 0, kFrameInterlace = 2, kFieldInterlace = 3 };

enum class PictureType : uint32_t { kUnknown, kI, kP, kB, kBI, kSkipped };

inline constexpr size_t kMaxLeakyBuckets = 32;

struct VC1HdrSequenceLayer : SPL::BaseHeaderSimple {
  /// True for the advanced profile only. A simple or main profile header is read and becomes valid, but gives false.
  bool Parse(const uint8_t* data, uint32_t size);

  /// In 100 ns; guessed from the height when no rate is signalled.
  int32_t GetFrameDuration() const;

  // Simple and main profile.
  uint8_t RES_SM{};
  uint8_t LOOPFILTER{};
  uint8_t RES_X8{};
  uint8_t MULTIRES{};
  uint8_t RES_FASTTX{};
  uint8_t FASTUVMC{};
  uint8_t EXTENDED_MV{};
  uint8_t DQUANT{};
  uint8_t VSTRANSFORM{};
  uint8_t RES_TRANSTAB{};
  uint8_t OVERLAP{};
  uint8_t SYNCMARKER{};
  uint8_t RANGERED{};
  uint8_t MAXBFRAMES{};
  uint8_t QUANTIZER{};
  uint8_t RES_RTM_FLAG{};

  uint8_t PROFILE{};
  uint8_t LEVEL{};
  uint8_t COLORDIFF_FORMAT{};
  uint8_t FRMRTQ_POSTPROC{};
  uint8_t BITRTQ_POSTPROC{};
  uint8_t POSTPROCFLAG{};
  uint16_t MAX_CODED_WIDTH{};   ///< Width / 2 - 1.
  uint16_t MAX_CODED_HEIGHT{};  ///< Height / 2 - 1.
  uint8_t PULLDOWN{};
  uint8_t INTERLACE{};
  uint8_t TFCNTRFLAG{};
  uint8_t FINTERPFLAG{};
  uint8_t PSF{};
  uint8_t DISPLAY_EXT{};
  uint16_t DISP_HORIZ_SIZE{};
  uint16_t DISP_VERT_SIZE{};
  uint8_t ASPECT_RATIO_FLAG{};
  uint8_t ASPECT_RATIO = 1;
  uint16_t aspect_horizontal = 1;  ///< The sample aspect ratio; 0:0 for the reserved code.
  uint16_t aspect_vertical = 1;
  uint8_t FRAMERATE_FLAG{};
  uint8_t FRAMERATEIND{};
  uint8_t FRAMERATENR{};
  uint8_t FRAMERATEDR{};
  uint16_t FRAMERATEEXP{};
  uint8_t COLOR_FORMAT_FLAG{};
  uint8_t COLOR_PRIM{};
  uint8_t TRANSFER_CHAR{};
  uint8_t MATRIX_COEF{};
  uint8_t HRD_PARAM_FLAG{};
  uint8_t HRD_NUM_LEAKY_BUCKETS{};
  uint8_t BIT_RATE_EXPONENT{};
  uint8_t BUFFER_SIZE_EXPONENT{};
  std::array<uint16_t, kMaxLeakyBuckets> HRD_RATE{};
  std::array<uint16_t, kMaxLeakyBuckets> HRD_BUFFER{};

 private:
  void ReadSimpleOrMain(SPL::BitstreamReader& bits);
  bool ReadAdvanced(SPL::BitstreamReader& bits);
  void ReadDisplayExtension(SPL::BitstreamReader& bits);
  void ReadAspectRatio(SPL::BitstreamReader& bits);
  void ReadHrd(SPL::BitstreamReader& bits);
};

struct VC1HdrEntryPoint : SPL::BaseHeaderSimple {
  /// Fails unless `sequence` is valid.
  bool Parse(const uint8_t* data, uint32_t size, const VC1HdrSequenceLayer& sequence);

  uint8_t BROKEN_LINK{};
  uint8_t CLOSED_ENTRY{};
  uint8_t PANSCAN_FLAG{};
  uint8_t REFDIST_FLAG{};
  uint8_t LOOPFILTER{};
  uint8_t FASTUVMC{};
  uint8_t EXTENDED_MV{};
  uint8_t DQUANT{};
  uint8_t VSTRANSFORM{};
  uint8_t OVERLAP{};
  uint8_t QUANTIZER{};
  std::array<uint8_t, kMaxLeakyBuckets> HRD_FULL{};
  uint8_t CODED_SIZE_FLAG{};
  uint16_t CODED_WIDTH{};
  uint16_t CODED_HEIGHT{};
  uint8_t EXTENDED_DMV{};
  uint8_t RANGE_MAPY_FLAG{};
  uint8_t RANGE_MAPY{};
  uint8_t RANGE_MAPUV_FLAG{};
  uint8_t RANGE_MAPUV{};
};

struct VC1HdrPictureLayer : SPL::BaseHeaderSimple {
  /// Fails unless `sequence` is valid.
  bool Parse(const uint8_t* data, uint32_t size, const VC1HdrSequenceLayer& sequence);

  /// Other pictures may be predicted from this one.
  bool IsReference() const;

  uint8_t INTERPFRM{};
  uint8_t FRMCNT{};
  FrameCodingMode FCM{};
  uint8_t RANGEREDFRM{};
  PictureType picture_type{};  ///< Of the first field, for a pair of fields.
  uint8_t TFCNTR{};
  uint8_t RPTFRM{};
  uint8_t TFF{};
  uint8_t RFF{};

 private:
  void ReadSimpleOrMainType(SPL::BitstreamReader& bits, const VC1HdrSequenceLayer& sequence);
  void ReadAdvancedType(SPL::BitstreamReader& bits, const VC1HdrSequenceLayer& sequence);
};

}  // namespace SPL_VC1
