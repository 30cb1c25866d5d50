#include "bitstream/dsmcc/decompressor.h"

#define ZLIB_CONST
#include <zlib.h>

namespace bitstream {
namespace {

/// zlib's result as ours. A preset dictionary (Z_NEED_DICT) is not supported. Z_BUF_ERROR with no input left only
/// says that the call could make no progress, as when a block ends where the last one left the window full.
StreamDecompressor::Status ToDecompressResult(int result, bool starved) {
  if (result == Z_OK || (result == Z_BUF_ERROR && starved)) return StreamDecompressor::kMoreInput;
  if (result == Z_STREAM_END) return StreamDecompressor::kEnd;
  if (result < 0 || result == Z_NEED_DICT) return StreamDecompressor::kFailure;
  return StreamDecompressor::kOther;
}

class InflateDecompressor final : public StreamDecompressor {
 public:
  InflateDecompressor(Callback& callback, uint64_t max_output) : callback_(callback), room_(max_output) {}
  InflateDecompressor(const InflateDecompressor&) = delete;
  ~InflateDecompressor() override { inflateEnd(&stream_); }

  Status Decompress(std::span<uint8_t> window, std::span<const uint8_t> input) override {
    stream_.next_in = input.data();
    stream_.avail_in = static_cast<uInt>(input.size());
    while (status_ == kMoreInput && Step(window)) {
    }
    // A carousel may have thousands of modules, so zlib's memory goes as soon as it can.
    if (status_ != kMoreInput) inflateEnd(&stream_);
    return status_;
  }

 private:
  /// Returns whether the window was filled.
  bool Step(std::span<uint8_t> window) {
    if (!stream_.state && inflateInit(&stream_) != Z_OK) return Fail();
    stream_.next_out = window.data();
    stream_.avail_out = static_cast<uInt>(window.size());
    const Status status = ToDecompressResult(inflate(&stream_, Z_NO_FLUSH), stream_.avail_in == 0);
    const size_t produced = window.size() - stream_.avail_out;
    if (status == kFailure || produced > room_) return Fail();

    room_ -= produced;
    status_ = status;
    if (produced > 0) callback_.OnData(*this, window.first(produced));
    return stream_.avail_out == 0;
  }

  bool Fail() {
    status_ = kFailure;
    return false;
  }

  Callback& callback_;
  uint64_t room_;
  z_stream stream_{};
  Status status_ = kMoreInput;
};

}  // namespace

std::unique_ptr<StreamDecompressor> MakeInflateDecompressor(StreamDecompressor::Callback& callback,
                                                            uint64_t max_output) {
  return std::make_unique<InflateDecompressor>(callback, max_output);
}

}  // namespace bitstream
