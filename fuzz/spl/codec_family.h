// What the fuzz targets of the elementary-stream parsers share.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "spl/frame/queued_processor.h"

namespace fuzz {

using Input = std::span<const uint8_t>;

/// Calls `take(offset, data, size)` with pieces whose size the input's length picks. Each piece is a block of its
/// own, so that a read past its end is seen.
void ForEachPiece(Input input, auto&& take) {
  const size_t piece_size = 1 + input.size() / 64 + input.size() % 191;
  for (size_t offset = 0; offset < input.size(); offset += piece_size) {
    const Input part = input.subspan(offset, std::min(piece_size, input.size() - offset));
    const std::vector<uint8_t> piece(part.begin(), part.end());
    take(offset, piece.data(), static_cast<uint32_t>(piece.size()));
  }
}

/// Runs the input through both kinds of processor, and straight into the consumer.
template <class Parser, class Consumer, class Stream>
void Process(Input input) {
  SPL::ParserProcessor<Parser, Consumer, Stream> direct;
  SPL::ParserProcessorInPlace<Parser, Consumer, Stream> queued;
  direct.Process(0, input.data(), input.size(), false, true);
  ForEachPiece(input, [&](size_t offset, const uint8_t* data, uint32_t size) {
    direct.Process(offset, data, size, false, false);
    direct.GetConsumer().OnSyntaxUnit(offset, data, size);
    queued.Process(offset, data, size, false, false);
  });
}

/// Probes the input with a descriptor that lives on, whose probe end must lie within the input.
void Probe(auto& descriptor, Input input, auto... arguments) {
  descriptor.Detect(input.data(), input.size(), arguments...);
  const uint8_t* const end = descriptor.GetProbeEnd();
  if (end && (end < input.data() || end > input.data() + input.size())) std::abort();
  descriptor.Clone();
}

}  // namespace fuzz
