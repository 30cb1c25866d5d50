// The settings that the core takes, or gives back, by value id: one row each, which serves the host that passes them
// on and `IDemuxerPush::GetValue`. The host finds a row's parameter by its field.
#pragma once

#include <cstdint>
#include <variant>

#include "demux/demuxer.h"

namespace DMX {

struct CoreSetting {
  using Field = std::variant<bool PUSH::QConfig::*, uint32_t PUSH::QConfig::*, int64_t PUSH::QConfig::*>;
  enum Flow : uint8_t {
    kRead = 1,     ///< `GetValue` of the id gives the field.
    kApplied = 2,  ///< The host passes the committed field each time changes are applied or discarded.
    kAtSet = 4,    ///< The host passes a value already when it is set, before it is committed.
  };

  ValueId id;
  Field field;
  uint8_t flow;

  /// The field's value in `settings`, widened.
  int64_t ValueIn(const PUSH::QConfig& settings) const {
    return std::visit([&](auto member) { return static_cast<int64_t>(settings.*member); }, field);
  }
};

// In the order in which a host passes them. "Force live mode" feeds the gap handling together with the choice of
// clock, which the host knows; the PTS/DTS processing that the core reports is its own state, not the setting.
inline constexpr CoreSetting kCoreSettings[] = {
    {ValueId::kLatency, &PUSH::QConfig::m_dwLatency, CoreSetting::kApplied},
    {ValueId::kPtsJumpThreshold, &PUSH::QConfig::m_llPtsJumpThreshold, CoreSetting::kApplied | CoreSetting::kAtSet},
    {ValueId::kPtsDtsProcessing, &PUSH::QConfig::m_bPtsDtsProcessingSetting,
     CoreSetting::kApplied | CoreSetting::kAtSet},
    {ValueId::kOverwriteTeletextPts, &PUSH::QConfig::m_bOverwriteTeletextPts,
     CoreSetting::kRead | CoreSetting::kApplied | CoreSetting::kAtSet},
    {ValueId::kGapHandling, &PUSH::QConfig::m_bForceLiveMode, CoreSetting::kApplied | CoreSetting::kAtSet},
    {ValueId::kSimpleTsDetect, &PUSH::QConfig::m_bSimpleTSDetect, CoreSetting::kRead},
    {ValueId::kAutoDetectPrivate, &PUSH::QConfig::m_bAutoDetectPrivate, CoreSetting::kRead},
    {ValueId::kForwardedPid, &PUSH::QConfig::m_llForwardedPid, CoreSetting::kRead},
};

}  // namespace DMX
