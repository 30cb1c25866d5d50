// Decompresses a stream that comes block by block.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace bitstream {

class StreamDecompressor {
 public:
  enum Status : int32_t { kFailure = -1, kMoreInput = 0, kEnd = 1, kOther = 2 };

  class Callback {
   public:
    virtual ~Callback() = default;
    /// `bytes` lie in the window.
    virtual void OnData(StreamDecompressor& decompressor, std::span<const uint8_t> bytes) = 0;
  };

  virtual ~StreamDecompressor() = default;
  /// Hands the output on in runs of at most the window's size, which must not be 0. A failure is final.
  virtual Status Decompress(std::span<uint8_t> window, std::span<const uint8_t> input) = 0;
};

/// For the zlib format (RFC 1950). It fails on a stream of more than `max_output` bytes.
std::unique_ptr<StreamDecompressor> MakeInflateDecompressor(StreamDecompressor::Callback& callback,
                                                            uint64_t max_output);

}  // namespace bitstream
