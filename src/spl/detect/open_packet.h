// The link between a processor and the stream whose packet runs on into the next input.
#pragma once

#include <algorithm>
#include <cstdint>

#include "spl/frame/event.h"

namespace SPL {

/// A container names this as the payload consumer in place of the stream, which may be released before the packet
/// ends. Without a stream, the rest of the packet is passed over.
template <class ES>
class OpenPacket final : public BaseEventConsumer {
 public:
  /// Hands `stream` the packet's header event, and stands in for it in the reply, also if it throws.
  bool Open(ES* stream, BaseEvent* event, SkipInfo* skip) {
    struct Redirect {
      SkipInfo* reply;
      BaseEventConsumer* to;
      ~Redirect() { reply->payload_consumer = to; }
    } const redirect{skip, this};
    stream_ = stream;
    return stream->OnEvent(event, skip);
  }

  /// Passes over a packet that no stream wants, so that its payload is not searched for start codes.
  void Discard(const BaseEvent& event, uint32_t packet_size, SkipInfo* skip) {
    stream_ = nullptr;
    *skip = {.remaining = packet_size, .payload_consumer = this};
    PassOver(event.GetSize(), skip);
  }

  const ES* GetStream() const { return stream_; }
  /// The rest of the packet goes to `stream`, which has been given its first bytes.
  void Retarget(ES* stream) { stream_ = stream; }

  bool OnEvent(BaseEvent*, SkipInfo*) override { return false; }
  bool OnData(uint64_t position, const uint8_t* data, uint32_t size, SkipInfo* skip, bool discontinuity) override {
    if (stream_) return stream_->OnData(position, data, size, skip, discontinuity);
    PassOver(size, skip);
    return true;
  }
  void Reset() override { stream_ = nullptr; }

 private:
  static void PassOver(uint32_t size, SkipInfo* skip) {
    if (skip->remaining == SkipInfo::kUnbounded) skip->remaining = 0;  // the parser finds the end by itself
    skip->skip = std::min(size, skip->remaining);
    skip->remaining -= skip->skip;
  }

  ES* stream_ = nullptr;
};

}  // namespace SPL
