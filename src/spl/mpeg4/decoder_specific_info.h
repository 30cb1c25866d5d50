// The codec configurations that an MPEG-4 DecoderConfigDescriptor carries.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/result.h"
#include "spl/frame/header.h"
#include "spl/mpeg4/descriptor_framing.h"

namespace SPL_MPEG4 {

// Values of streamType (ISO/IEC 14496-1, table 6).
inline constexpr uint8_t kObjectDescriptorStream = 1;
inline constexpr uint8_t kSceneDescriptionStream = 3;
inline constexpr uint8_t kVisualStream = 4;
inline constexpr uint8_t kAudioStream = 5;

/// A configuration as raw bytes.
struct BaseConfig {
  bool valid = false;
  std::vector<uint8_t> data;

  void SetData(std::span<const uint8_t> bytes) { data.assign(bytes.begin(), bytes.end()); }
};

/// AudioSpecificConfig (ISO/IEC 14496-3, 1.6.2.1). `data` keeps its first 1,024 bytes.
struct MPEG4ConfigAudioSpecific : BaseConfig {
  uint8_t audioObjectType = 0;
  uint8_t samplingFrequencyIndex = 0;
  uint32_t samplingFrequency = 0;
  uint8_t channelConfiguration = 0;

  void ReadConfig(std::span<const uint8_t> bytes);
  /// Writes `data`, or the fields when that is empty.
  bool Write(SPL::BitstreamWriter& output) const { return WriteTo(output, *this); }
  void WriteFields(SPL::FieldWriter& writer) const;
};

/// AVCDecoderConfigurationRecord (ISO/IEC 14496-15, 5.3.3.1).
struct MPEG4ConfigAVCSpecific : BaseConfig {
  using ParameterSets = std::vector<std::vector<uint8_t>>;

  uint8_t configurationVersion = 0;
  uint8_t AVCProfileIndication = 0;
  uint8_t profile_compatibility = 0;
  uint8_t AVCLevelIndication = 0;
  uint8_t lengthSizeMinusOne = 0;
  ParameterSets sequenceParameterSets;
  ParameterSets pictureParameterSets;
  bool has_high_profile_fields = false;  ///< The four below; many records of those profiles lack them.
  uint8_t chroma_format = 0;
  uint8_t bit_depth_luma_minus8 = 0;
  uint8_t bit_depth_chroma_minus8 = 0;
  ParameterSets sequenceParameterSetExts;

  /// E_FAIL when the bytes end early; what was read stays.
  HRESULT ReadConfig(std::span<const uint8_t> bytes);
  /// The bytes that `Write` produces.
  size_t GetConfigSize() const;
  bool Write(SPL::BitstreamWriter& output) const { return WriteTo(output, *this); }
  void WriteFields(SPL::FieldWriter& writer) const;
};

/// Holds the one of its three configurations that the stream's type calls for.
class MPEG4DescriptorDecoderSpecificInfo : public SPL::BaseHeaderSimple {
 public:
  using MPEG4ConfigAudioSpecific = SPL_MPEG4::MPEG4ConfigAudioSpecific;
  using BaseHeaderSimple::SetValid;

  bool Parse(std::span<const uint8_t> data, size_t& consumed, uint8_t objectTypeIndication, uint8_t streamType);
  bool Write(SPL::BitstreamWriter& output) const { return WriteTo(output, *this); }
  void WriteFields(SPL::FieldWriter& writer) const;

  MPEG4ConfigAudioSpecific audio;
  MPEG4ConfigAVCSpecific avc;
  BaseConfig generic;
};

}  // namespace SPL_MPEG4
