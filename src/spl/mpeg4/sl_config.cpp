/*
 * Reads and writes the sync layer configuration of an MPEG-4 stream and converts its time stamps
 * to units of 100 ns. LayoutSyntax and TimingSyntax each serve both directions: they name the
 * fields in stream order, and `s` is a reader in Parse and a writer in WriteFields. The layout
 * must come first, because its flags and lengths decide which timing fields follow.
 */
#include "spl/mpeg4/sl_config.h"

#include <algorithm>

#include "spl/frame/reference_time.h"

namespace SPL_MPEG4 {
namespace {

constexpr uint32_t kSystemClockRate = 90000;

void LayoutSyntax(auto& s, auto& config) {
  // Any set other than custom takes no layout bits; a custom layout fills 120 bits, or 15 bytes.
  if (config.predefined != MPEG4DescriptorSLConfig::kCustom) return;
  s.Bits(1, config.useAccessUnitStartFlag);
  s.Bits(1, config.useAccessUnitEndFlag);
  s.Bits(1, config.useRandomAccessPointFlag);
  s.Bits(1, config.hasRandomAccessUnitsOnlyFlag);
  s.Bits(1, config.usePaddingFlag);
  s.Bits(1, config.useTimeStampsFlag);
  s.Bits(1, config.useIdleFlag);
  s.Bits(1, config.durationFlag);
  s.Bits(32, config.timeStampResolution);
  s.Bits(32, config.OCRResolution);
  s.Bits(8, config.timeStampLength);
  s.Bits(8, config.OCRLength);
  s.Bits(8, config.AU_Length);
  s.Bits(8, config.instantBitrateLength);
  s.Bits(4, config.degradationPriorityLength);
  s.Bits(5, config.AU_seqNumLength);
  s.Bits(5, config.packetSeqNumLength);
  s.Reserved(2, 0);
}

void TimingSyntax(auto& s, auto& config) {
  if (config.durationFlag) {
    s.Bits(32, config.timeScale);
    s.Bits(16, config.accessUnitDuration);
    s.Bits(16, config.compositionUnitDuration);
  }
  if (!config.useTimeStampsFlag) {
    s.Bits(config.timeStampLength, config.startDecodingTimeStamp);
    s.Bits(config.timeStampLength, config.startCompositionTimeStamp);
  }
}

}  // namespace

// Takes the number by value, so Parse can pass `predefined` itself although Reset overwrites it.
// Reset also clears the validity, which is therefore put back.
void MPEG4DescriptorSLConfig::SetPredefined(uint8_t set) {
  const bool valid = IsValid();
  Reset();
  SetValid(valid);
  predefined = set;
  useTimeStampsFlag = set != kNullHeader;
  if (set == kNullHeader || set == kMp4File) return;
  timeStampResolution = 0;
  timeStampLength = 0;
}

bool MPEG4DescriptorSLConfig::Parse(std::span<const uint8_t> data, size_t& consumed) {
  return ParseFramed(kSLConfigDescrTag, data, consumed, [this](std::span<const uint8_t> body) {
    Reset();
    SPL::FieldReader reader(body);
    reader.Bits(8, predefined);
    if (predefined == kNullHeader) SetPredefined(predefined);
    LayoutSyntax(reader, *this);
    if (reader.Failed()) return false;
    TimingSyntax(reader, *this);  // Often left out; packet headers can be read without it.
    return SetValid();
  });
}

void MPEG4DescriptorSLConfig::WriteFields(SPL::FieldWriter& writer) const {
  WriteFramed(writer, kSLConfigDescrTag, [this](SPL::FieldWriter& s) {
    s.Bits(8, predefined);
    LayoutSyntax(s, *this);
    TimingSyntax(s, *this);
    // Time stamps can end within a byte: two of 33 bits take 66, which leaves 6 bits to fill.
    s.Align();
  });
}

int64_t MPEG4DescriptorSLConfig::ToReferenceTime(uint64_t time_stamp) const {
  const auto ticks = static_cast<int64_t>(std::min<uint64_t>(time_stamp, SPL::kNoTime));
  // At 90 kHz, 45000 ticks are half a second and give 5000000 units.
  return SPL::MulDiv64(ticks, SPL::kUnitsPerSecond, timeStampResolution != 0 ? timeStampResolution : kSystemClockRate);
}

}  // namespace SPL_MPEG4
