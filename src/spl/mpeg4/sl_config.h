// The SLConfigDescriptor, which lays out a stream's sync layer packet headers (ISO/IEC 14496-1, 7.3.2.3).
#pragma once

#include <cstdint>
#include <span>

#include "spl/frame/header.h"
#include "spl/mpeg4/descriptor_framing.h"

namespace SPL_MPEG4 {

/// Starts out as predefined set 2, and not valid. Lengths count bits.
class MPEG4DescriptorSLConfig : public SPL::BaseHeaderSimple {
 public:
  static constexpr uint8_t kCustom = 0;
  static constexpr uint8_t kNullHeader = 1;
  static constexpr uint8_t kMp4File = 2;

  using BaseHeaderSimple::SetValid;

  void Reset() override { *this = {}; }
  void SetPredefined(uint8_t set);

  bool Parse(std::span<const uint8_t> data, size_t& consumed);
  bool Write(SPL::BitstreamWriter& output) const { return WriteTo(output, *this); }
  void WriteFields(SPL::FieldWriter& writer) const;

  /// A time stamp of this stream in 100 ns. Without a resolution it counts 90 kHz.
  int64_t ToReferenceTime(uint64_t time_stamp) const;

  uint8_t predefined = kMp4File;
  bool useAccessUnitStartFlag = false;
  bool useAccessUnitEndFlag = false;
  bool useRandomAccessPointFlag = false;
  bool hasRandomAccessUnitsOnlyFlag = false;
  bool usePaddingFlag = false;
  bool useTimeStampsFlag = true;
  bool useIdleFlag = false;
  bool durationFlag = false;
  uint32_t timeStampResolution = 1000;
  uint32_t OCRResolution = 0;
  uint8_t timeStampLength = 32;
  uint8_t OCRLength = 0;
  uint8_t AU_Length = 0;
  uint8_t instantBitrateLength = 0;
  uint8_t degradationPriorityLength = 0;
  uint8_t AU_seqNumLength = 0;
  uint8_t packetSeqNumLength = 0;
  uint32_t timeScale = 0;
  uint16_t accessUnitDuration = 0;
  uint16_t compositionUnitDuration = 0;
  uint64_t startDecodingTimeStamp = 0;
  uint64_t startCompositionTimeStamp = 0;
};

}  // namespace SPL_MPEG4
