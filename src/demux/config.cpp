/*
 * Compares two sets of settings by a chosen few fields, and writes one set to the debug log.
 */
#include "demux/config.h"

#include <cinttypes>
#include <tuple>

#include "demux/log_sources.h"
#include "logging/log.h"

namespace DMX::PUSH {

// Two configs that differ only in an unlisted field, such as `m_llPtsJumpThreshold`, count as
// equal.
bool QConfig::Differs(const QConfigExt& a, const QConfigExt& b) {
  // Takes the base type, so the names and instance number of `QConfigExt` cannot take part. The
  // tuple holds references into `a` and `b`, which outlive the comparison.
  const auto compared = [](const QConfig& c) {
    return std::tie(c.m_bClockEnable, c.m_dwLatency, c.m_dwBufferSize, c.m_dwInitBufferSize, c.m_eTimeAdjustMode,
                    c.m_bGeneratePSIOutput, c.m_llForwardedPid);
  };
  return compared(a) != compared(b);
}

void QConfig::DBG_LOG(const QConfigExt& config) {
  // Arguments must keep the order of the placeholders. Scoped enums need the cast to pass as `%d`,
  // and 64-bit fields need `PRId64`. An unset `m_llBufferDepth` shows as 9223372036854775807.
  QLOG_AT(logging::kDebug, config.m_dwInstance, log_sources::kPushModule, log_sources::kSettings, "DBG_LOG",
          "\n\tm_bInitialParsingDone %d\n\tm_eStreamType %d\n\tm_bClockEnable %d\n\tm_eTimeAdjustMode %d"
          "\n\tm_dwLatency %d\n\tm_dwBufferSize %d\n\tm_dwInitBufferSize %d\n\tm_bDiscontinuityGenerateDisable %d"
          "\n\tm_bDiscontinuityGenerateFlushData %d\n\tm_bGeneratePSIOutput %d\n\tm_bSimpleTSDetect %d"
          "\n\tm_bDisableDestroyPins %d\n\tm_bAutoDetectPrivate %d\n\tm_llPtsJumpThreshold %" PRId64
          "\n\tm_bEnableInputTypeCheck %d\n\tm_llBufferDepth %" PRId64 "\n\tm_llForwardedPid %" PRId64
          "\n\tm_ignore_teletext_pts %d\n\tm_scte35_pts_adjustment_mode %d",
          config.m_bInitialParsingDone, static_cast<int>(config.m_eStreamType), config.m_bClockEnable,
          static_cast<int>(config.m_eTimeAdjustMode), config.m_dwLatency, config.m_dwBufferSize,
          config.m_dwInitBufferSize, config.m_bDiscontinuityGenerateDisable, config.m_bDiscontinuityGenerateFlushData,
          config.m_bGeneratePSIOutput, config.m_bSimpleTSDetect, config.m_bDisableDestroyPins,
          config.m_bAutoDetectPrivate, config.m_llPtsJumpThreshold, config.m_bEnableInputTypeCheck,
          config.m_llBufferDepth, config.m_llForwardedPid, config.m_ignore_teletext_pts,
          static_cast<int>(config.m_scte35_pts_adjustment_mode));
}

}  // namespace DMX::PUSH
