// Cuts a pushed stream of ProRes frames into frames (SMPTE RDD 36) and describes each of them.
#pragma once

#include <cstdint>
#include <span>

#include "bitstream/prores/frame.h"
#include "bitstream/readers/frame_reader.h"

namespace bitstream {

/// Synchronises on frame_size followed by "icpf" and delivers each frame whole, from its prefix on. Bytes that do
/// not begin a frame are searched for the next one and dropped. A frame that does not read is dropped, and the
/// search goes on behind it.
class StreamReaderProRes final : public FrameReader {
 public:
  /// A frame_size outside these is no frame header: the smallest holds the prefix and a frame header without
  /// matrices, and the largest keeps what is waited for within bounds.
  static constexpr uint32_t kMinFrameSize = ProResFrame::kPrefixSize + 20;
  static constexpr uint32_t kMaxFrameSize = 0x6000000;

  explicit StreamReaderProRes(const Client& client);

 private:
  InputProgress Step(std::span<const uint8_t> bytes) override;
  void ReadFrame(std::span<const uint8_t> frame);

  ProResFrame frame_;
};

}  // namespace bitstream
