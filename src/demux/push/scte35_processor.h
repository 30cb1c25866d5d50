// Moves the splice times of SCTE 35 sections onto the adjusted time line, so that they still name the same frame.
#pragma once

#include <cstdint>
#include <span>

#include "demux/config.h"
#include "demux/output.h"

namespace DMX::PUSH {

class Scte35Processor {
 public:
  using Mode = QConfig::SCTE35PtsAdjustmentMode;

  explicit Scte35Processor(uint32_t log_context) : log_context_(log_context) {}

  /// Who is told the adjusted splice times; nobody at first.
  void SetCallback(IDemuxerPushCallback* callback) { callback_ = callback; }

  /// Rewrites the section in place and returns whether to deliver it. The offset is that of the programme's video, and
  /// `video_original_100ns` its last unadjusted time; either may be missing.
  bool AdjustTimestamps(Mode mode, std::span<uint8_t> section, int64_t offset_100ns, int64_t video_original_100ns,
                        uint32_t program_number) const;

  /// The offset for a splice time that may lie across the 33-bit wrap from the video. All count 90 kHz.
  static int64_t UnwrapVideoPts(int64_t splice_time, int64_t video_original, int64_t offset);

 private:
  const uint32_t log_context_;
  IDemuxerPushCallback* callback_ = nullptr;
};

}  // namespace DMX::PUSH
