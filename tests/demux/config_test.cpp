/*
 * Checks which fields `QConfig::Differs` compares and the exact text that `QConfig::DBG_LOG`
 * writes for a default configuration.
 */
#include "demux/config.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace {

using DMX::PUSH::QConfig;

TEST(Settings, StatisticsAndHiddenSettingsAreNoDifference) {
  QConfigExt changed;
  changed.m_llTsLostCount = 7;
  changed.m_bSimpleTSDetect = true;
  changed.m_scte35_pts_adjustment_mode = QConfig::SCTE35PtsAdjustmentMode::kRewriteAll;
  EXPECT_FALSE(QConfig::Differs({}, changed));
  // The three earlier changes stay in place, so this field alone turns the result.
  changed.m_llForwardedPid = 256;
  EXPECT_TRUE(QConfig::Differs({}, changed));
}

TEST(Settings, LogsItsDefaults) {
  test::LogCapture log;
  QConfig::DBG_LOG({});
  // One message holds the whole list, so a field added, renamed, reordered or given another
  // default changes this text. Two fields that `Differs` passes over, `m_bSimpleTSDetect` and the
  // SCTE-35 mode, are logged all the same.
  EXPECT_EQ(log.messages(),
            std::vector<std::string>{
                "\n\tm_bInitialParsingDone 0\n\tm_eStreamType 0\n\tm_bClockEnable 1\n\tm_eTimeAdjustMode 0"
                "\n\tm_dwLatency 50\n\tm_dwBufferSize 10485760\n\tm_dwInitBufferSize 100000"
                "\n\tm_bDiscontinuityGenerateDisable 1\n\tm_bDiscontinuityGenerateFlushData 0"
                "\n\tm_bGeneratePSIOutput 0\n\tm_bSimpleTSDetect 0\n\tm_bDisableDestroyPins 0"
                "\n\tm_bAutoDetectPrivate 0\n\tm_llPtsJumpThreshold 30000000\n\tm_bEnableInputTypeCheck 0"
                "\n\tm_llBufferDepth 9223372036854775807\n\tm_llForwardedPid 0\n\tm_ignore_teletext_pts 1"
                "\n\tm_scte35_pts_adjustment_mode 1"});
}

}  // namespace
