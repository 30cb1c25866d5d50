// The filter's settings and statistics as one plain record, which the filter owns and the core reads in place.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>

/// What detection found the input to be. Hosts see these numbers.
enum class E_STREAM_TYPE : int32_t {
  kUnknown = 0,
  kSystem = 1,
  kProgram = 2,
  kTransport = 3,
  kMpegVideo = 4,
  kPva = 5,
  kMpegAudio = 6,
  kAc3 = 7,
  kH264 = 8,
  kMpeg4Video = 9,
  kVc1 = 10,
  kH263 = 11,
  kAac = 13,
  kMpeg1Video = 14,
  kHevc = 23,
};

struct QConfigExt;

namespace DMX::PUSH {

/// Has no lock of its own. The filter writes under its configuration lock; the streaming thread reads single
/// fields without it, so a change takes effect at the next read. Times are in 100 ns units.
struct QConfig {
  enum class E_TIME_ADJUST_MODE : int32_t { kAdjustClock = 0, kAdjustTimeStamps = 1 };
  /// What an output sample carries as its media time: the unit's byte position or its 90 kHz PTS.
  enum class EModeMediaTime : int32_t { kPosition = 0, kRawPts = 1 };
  enum class SCTE35PtsAdjustmentMode : int32_t { kNone = 0, kPtsAdjustmentOnly = 1, kRewriteAll = 2 };

  static constexpr int64_t kUnset = std::numeric_limits<int64_t>::max();

  /// Whether the two differ in a setting that counts as a change on the Settings page.
  static bool Differs(const QConfigExt& a, const QConfigExt& b);
  /// Logs the settings as one debug message.
  static void DBG_LOG(const QConfigExt& config);

  // Detection.
  bool m_bInitialParsingDone = false;
  E_STREAM_TYPE m_eStreamType = E_STREAM_TYPE::kUnknown;
  uint32_t m_dwInitBufferSize = 100'000;  ///< Bytes that detection waits for.
  bool m_bSimpleTSDetect = false;
  bool m_bAutoDetectPrivate = false;
  bool m_bEnableInputTypeCheck = false;

  // Input.
  uint32_t m_dwBufferSize = 10 * 1024 * 1024;  ///< Bytes in the input ring.
  int64_t m_llBufferDepth = kUnset;            ///< Play time that may be buffered before the source has to wait.
  int64_t m_llBufferUse = kUnset;

  // Timing.
  bool m_bClockEnable = true;
  E_TIME_ADJUST_MODE m_eTimeAdjustMode = E_TIME_ADJUST_MODE::kAdjustClock;
  uint32_t m_dwLatency = 50;  ///< In units of 30 ms.
  bool m_bForceLiveMode = false;
  /// What time-stamp adjustment does now. The filter sets it from the setting below, and a new value at `SetValue`.
  bool m_bPtsDtsProcessing = true;
  bool m_bPtsDtsProcessingSetting = true;  ///< "Enable PTS/DTS processing" as committed.
  bool m_bOverwriteTeletextPts = false;
  bool m_ignore_teletext_pts = true;  ///< Logged only.
  int64_t m_llPtsJumpThreshold = 30'000'000;
  SCTE35PtsAdjustmentMode m_scte35_pts_adjustment_mode = SCTE35PtsAdjustmentMode::kPtsAdjustmentOnly;
  bool m_bEncoderNotify = true;  ///< SCTE-35 splice times are reported to the filter.

  // Output.
  bool m_bDiscontinuityGenerateDisable = true;
  bool m_bDiscontinuityGenerateFlushData = false;
  bool m_bGeneratePSIOutput = false;
  bool m_bDisableDestroyPins = false;
  bool m_bSmartSeekDispatching = false;
  EModeMediaTime m_eModeMediaTime = EModeMediaTime::kPosition;
  int64_t m_llForwardedPid = 0;  ///< A PID whose packets are put out unparsed.
  std::set<uint16_t> m_setForwardedPids;

  // Statistics, written by the filter.
  int64_t m_llClockTimeDelta = 0;
  int64_t m_llStreamTimeDelta = 0;
  int64_t m_llLastAdjustedStreamTime = kUnset;
  int64_t m_llLastReceivedStreamTime = kUnset;
  uint32_t m_dwBuffersUsed = 0;
  uint32_t m_dwBuffersCount = 0;
  int64_t m_llSamplesCount = 0;
  int64_t m_llTsLostCount = 0;
  int64_t m_llScrambledPacketsCount = 0;
  int64_t m_llPmtChangesCount = 0;
};

}  // namespace DMX::PUSH

/// The settings together with what ties them to one filter in one graph.
struct QConfigExt : DMX::PUSH::QConfig {
  /// Comma-separated filter names; none until first set. Unlike the numbers, never read without the lock.
  std::optional<std::wstring> m_encoderNames;
  uint32_t m_dwInstance = 0;  ///< The context of every log call.
};
