/*
 * Shifts the splice times of one SCTE 35 section by the video's offset, overwriting the caller's
 * bytes. After parsing, times go from 100 ns units to 90 kHz ticks, the offset is corrected for a
 * 33-bit wrap, and the mode picks which field takes the subtraction. The callback hears the
 * adjusted times only once the section has been written back.
 */
#include "demux/push/scte35_processor.h"

#include <cinttypes>
#include <cmath>
#include <utility>
#include <vector>

#include "demux/log_sources.h"
#include "demux/timing/time_math.h"
#include "logging/log.h"
#include "spl/ts/scte35.h"

#define LOG(level, ...)                                                                                              \
  QLOG_AT(logging::level, log_context_, log_sources::kPushModule, log_sources::kScte35Processor, "AdjustTimestamps", \
          __VA_ARGS__)

namespace DMX::PUSH {
namespace {

// One second, 10,000,000 units, becomes 90,000 ticks. kNoTime passes unscaled, as UnwrapVideoPts
// tests for it.
int64_t ToTicks(int64_t time) {
  return time == kNoTime ? kNoTime : std::llround(static_cast<double>(time) * 9.0 / 1000.0);
}

/// Modulo 2^33, also for a negative count.
int64_t Wrapped(uint64_t ticks) { return static_cast<int64_t>(ticks % kPtsRangeTicks); }

}  // namespace

int64_t Scte35Processor::UnwrapVideoPts(int64_t splice_time, int64_t video_original, int64_t offset) {
  return video_original == kNoTime ? offset : offset - WrapCorrection(splice_time, video_original, kPtsRangeTicks);
}

bool Scte35Processor::AdjustTimestamps(Mode mode, std::span<uint8_t> section, int64_t offset_100ns,
                                       int64_t video_original_100ns, uint32_t program_number) const {
  if (mode == Mode::kNone) return true;
  SPL_TS::TSTableSCTE35 table;
  if (!table.Parse(section)) {
    LOG(kError, "Couldn't read the SCTE35 table or message");
    return false;
  }
  // This comes before the offset and programme checks, so a command without a time is delivered
  // unchanged even when either is missing.
  if (!table.IsTimed()) {
    LOG(kVerbose, "Unsupported splice command type %d", table.splice_command_type);
    return true;
  }
  if (offset_100ns == kNoTime) return false;
  if (program_number == StreamIdentifier::kUndefinedProgram) {
    LOG(kWarning, "program_number required");
    return false;
  }

  std::vector<uint64_t> times;
  table.CollectSpliceTimes(times);
  // The time that counts includes pts_adjustment: 2^33 - 1000 plus 3000 wraps to 2000.
  for (uint64_t& time : times) time = Wrapped(time + table.pts_adjustment);
  const int64_t video = ToTicks(video_original_100ns);
  int64_t offset = ToTicks(offset_100ns);
  if (!times.empty()) offset = UnwrapVideoPts(static_cast<int64_t>(times.front()), video, offset);
  LOG(kVerbose, "video_time_offset %" PRId64, offset);

  if (mode == Mode::kRewriteAll) {
    table.SubtractFromSpliceTimes(Wrapped(offset));
  } else {
    table.SubtractFromPtsAdjustment(Wrapped(offset));
  }
  if (!table.Write(section)) {
    LOG(kError, "Write failed");
    return false;
  }

  if (!callback_) return true;
  std::vector<int64_t> upcoming;
  for (const uint64_t time : times) {
    // The offset is not reduced modulo 2^33 here, so a time before the new line's start turns
    // negative: 90,000 less 180,000 is -90,000. It is left out of the report only.
    if (const int64_t adjusted = static_cast<int64_t>(time) - offset; adjusted >= 0) {
      upcoming.push_back(adjusted);
    } else {
      LOG(kDebug, "pts_time %" PRId64 ", video PTS %" PRId64, adjusted, video);
    }
  }
  callback_->OnEncoderValues(std::move(upcoming), program_number);
  return true;
}

}  // namespace DMX::PUSH
