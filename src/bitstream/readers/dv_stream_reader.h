// Cuts a pushed DV stream (IEC 61834-2, SMPTE 314M and 370M) into frames and describes them.
#pragma once

#include <cstdint>
#include <span>

#include "bitstream/dv/sections.h"
#include "bitstream/readers/frame_reader.h"

namespace bitstream {

/// Finds the first block of a frame, and learns the frame's size by walking its DIF sections up to the first block
/// of the next frame, reading the header and VAUX sections on the way. From then on it cuts frames of that size and
/// checks only that each begins as a frame does and that each of its DIF sequences begins with its header block. A
/// frame that does not loses synchronisation, and the search and the learning start again.
class StreamReaderDv final : public FrameReader {
 public:
  /// 1080 lines at 50 Hz: 12 DIF sequences in each of 4 channels (SMPTE 370M).
  static constexpr size_t kMaxFrameSize = 576000;

  explicit StreamReaderDv(const Client& client);

 private:
  InputProgress Step(std::span<const uint8_t> bytes) override;
  void Forget() override { frame_size_ = walked_ = 0; }
  /// Whether the frame start at the front of `bytes` has a header that reads; then synchronised.
  bool Synchronise(std::span<const uint8_t> bytes);
  /// Walks on through the frame at the front of `bytes` and returns how many of its bytes the walk needs next.
  /// Stops when the frame size is learned or synchronisation is lost.
  size_t Learn(std::span<const uint8_t> frame);
  /// Builds the format of frames of `walked_` bytes from the sections last read; false if there is no such frame.
  bool Describe();

  DvHeaderSection header_;
  DvVauxSection vaux_;
  VideoFormatInfo format_;
  PictureInfo picture_;
  size_t frame_size_ = 0;  ///< 0 until learned.
  uint8_t sequences_ = 0;  ///< DIF sequences in a channel, from DSF.
  size_t walked_ = 0;      ///< While learning: the bytes of the frame walked so far.
};

}  // namespace bitstream
