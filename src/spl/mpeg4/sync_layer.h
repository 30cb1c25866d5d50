// The header of a sync layer packet (ISO/IEC 14496-1, 7.3.2.4).
#pragma once

#include <cstdint>
#include <span>

#include "spl/frame/header.h"
#include "spl/mpeg4/sl_config.h"

namespace SPL_MPEG4 {

class MPEG4HdrSyncLayer : public SPL::BaseHeaderSimple {
 public:
  void Reset() override { *this = {}; }

  /// Always fails: the header cannot be read without its configuration.
  bool Parse(std::span<const uint8_t> /*data*/) { return false; }
  /// Fails when the header is longer than `data`, or has a field of more than 64 bits.
  bool Parse(std::span<const uint8_t> data, const MPEG4DescriptorSLConfig& config);
  bool Write(SPL::BitstreamWriter& output, const MPEG4DescriptorSLConfig& config);

  bool accessUnitStartFlag = false;
  bool accessUnitEndFlag = false;
  bool OCRflag = false;
  bool idleFlag = false;
  bool paddingFlag = false;
  uint8_t paddingBits = 0;
  uint16_t packetSequenceNumber = 0;
  bool DegPrioflag = false;
  uint16_t degradationPriority = 0;
  uint64_t objectClockReference = 0;
  bool randomAccessPointFlag = false;
  uint16_t AU_sequenceNumber = 0;
  bool decodingTimeStampFlag = false;
  bool compositionTimeStampFlag = false;
  bool instantBitrateFlag = false;
  uint64_t decodingTimeStamp = 0;
  uint64_t compositionTimeStamp = 0;  ///< See `MPEG4DescriptorSLConfig::ToReferenceTime`.
  uint32_t accessUnitLength = 0;
  uint32_t instantBitrate = 0;
  uint32_t header_length = 0;  ///< Bytes.

 private:
  void Syntax(auto& s, const MPEG4DescriptorSLConfig& config);
  void AccessUnitSyntax(auto& s, const MPEG4DescriptorSLConfig& config);
};

}  // namespace SPL_MPEG4
