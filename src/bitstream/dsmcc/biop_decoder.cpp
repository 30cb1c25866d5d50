/*
 * Gathers the bytes of a module in one buffer, inflated on the way if a decompressor is set, and
 * cuts whole messages from its front.
 */
#include "bitstream/dsmcc/biop_decoder.h"

#include <utility>

#include "bitstream/dsmcc/biop_objects.h"

namespace bitstream {

StreamDecompressor::Status HbbtvBiopDecoder::PutBlock(std::span<uint8_t> window, std::span<const uint8_t> block) {
  received_ += block.size();
  if (decompressor_) return decompressor_->Decompress(window, block);
  Append(block);
  return StreamDecompressor::kMoreInput;
}

Result HbbtvBiopDecoder::TakeMessage(std::shared_ptr<BiopMessage>& message) {
  const std::span<const uint8_t> rest = std::span(buffer_).subspan(taken_);
  const uint64_t length = GetBiopMessageLength(rest);
  if (length == 0 || length > rest.size()) {
    // Used bytes are dropped only when no whole message is left, so several messages cost one
    // copy. `rest` points into the old buffer and is invalid afterwards.
    if (std::exchange(taken_, 0) > 0) buffer_ = std::vector(rest.begin(), rest.end());
    message.reset();
    return kNotEnoughData;
  }
  BitstreamContext context = ReadContext(rest.first(length));
  message = ReadBiopMessage(context);
  taken_ += length;
  return message ? kOk : kBadData;
}

}  // namespace bitstream
