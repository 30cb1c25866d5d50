// Pushes bytes through a parser processor the way its callers must: what it leaves is offered again.
#pragma once

#include <algorithm>

#include "spl/frame/processor.h"
#include "support/bytes.h"

namespace test {

class Pusher {
 public:
  explicit Pusher(SPL::ParserProcessorBase& processor) : processor_(processor) {}

  void Push(ByteSpan bytes, size_t chunk_size = 1 << 30) {
    ForEachChunk(bytes, chunk_size, [this](ByteSpan chunk) {
      Bytes input(kept_.size() + chunk.size());  // exactly sized, so that the sanitizer sees a read past the end
      std::ranges::copy(chunk, std::ranges::copy(kept_, input.begin()).out);
      processor_.Process(position_, input.data(), static_cast<int32_t>(input.size()), false, false);
      position_ += processor_.GetOffset();
      kept_.assign(input.begin() + processor_.GetOffset(), input.end());
      std::ranges::fill(input, 0xFF);  // as a caller that reuses its buffer would: nothing may point into it now
    });
  }

  /// How many bytes wait to be offered again.
  size_t kept() const { return kept_.size(); }

 private:
  SPL::ParserProcessorBase& processor_;
  uint64_t position_ = 0;
  Bytes kept_;
};

}  // namespace test
