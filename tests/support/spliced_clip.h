// A transport stream in which an SCTE 35 time_signal announces one of the video's frames.
#pragma once

#include "support/bytes.h"

namespace test {

struct SplicedClip {
  static constexpr uint16_t kVideoPid = 0x100;
  static constexpr uint16_t kCuePid = 0x1F0;
  static constexpr int64_t kFrameTicks = 3600;
  static constexpr int kFrames = 50;
  static constexpr int kSpliceFrame = 40;  ///< The cue comes 20 frames earlier.

  /// The cue's pts_time is short of the frame's PTS by `pts_adjustment`. Times count 90 kHz and wrap. `descriptors`
  /// is the cue's descriptor loop.
  explicit SplicedClip(uint64_t first_pts, uint64_t pts_adjustment = 0, ByteSpan descriptors = {});

  Bytes cue;
  Bytes stream;
};

}  // namespace test
