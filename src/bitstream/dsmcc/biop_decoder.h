// Collects the blocks of one module and cuts its objects from them.
#pragma once

#include "bitstream/dsmcc/biop_message.h"
#include "bitstream/dsmcc/decompressor.h"

namespace bitstream {

class HbbtvBiopDecoder final : private StreamDecompressor::Callback {
 public:
  HbbtvBiopDecoder() = default;
  HbbtvBiopDecoder(const HbbtvBiopDecoder&) = delete;

  /// Before the first block.
  void SetCompressed(uint64_t original_size) { decompressor_ = MakeInflateDecompressor(*this, original_size); }

  StreamDecompressor::Status PutBlock(std::span<uint8_t> window, std::span<const uint8_t> block);
  /// Counts a block without keeping it.
  void SkipBlock(size_t size) { received_ += size; }
  /// As carried, so before inflation.
  uint64_t received() const { return received_; }

  /// `kNotEnoughData` until the next object is whole. One that cannot be read is removed, with `kBadData`.
  Result TakeMessage(std::shared_ptr<BiopMessage>& message);

 private:
  void OnData(StreamDecompressor&, std::span<const uint8_t> bytes) override { Append(bytes); }
  void Append(std::span<const uint8_t> bytes) { buffer_.insert(buffer_.end(), bytes.begin(), bytes.end()); }

  std::unique_ptr<StreamDecompressor> decompressor_;
  std::vector<uint8_t> buffer_;
  size_t taken_ = 0;  ///< From the front of the buffer.
  uint64_t received_ = 0;
};

}  // namespace bitstream
