// A processor that keeps the unconsumed tail itself, so that its caller hands over each piece only once.
#pragma once

#include <algorithm>
#include <cstdint>

#include "spl/frame/buffer.h"
#include "spl/frame/processor.h"

namespace SPL {

/// Applies skips itself, so `GetPendingSkip` is 0; `GetOffset` counts from the first queued byte.
template <class Parser, class Consumer, class Stream>
class ParserProcessorInPlace : public ParserProcessor<Parser, Consumer, Stream> {
  using Base = ParserProcessor<Parser, Consumer, Stream>;

 public:
  static constexpr uint32_t kQueueCapacity = 0x100000;

  /// False only if there is no memory for the queue.
  bool Process(uint64_t position, const uint8_t* data, int32_t size, bool /*discontinuity*/,
               bool /*unit_start*/) override {
    if (size < 1) return true;
    if (!queue_.Allocate(kQueueCapacity)) return false;
    for (auto left = static_cast<uint32_t>(size); left > 0;) {
      const uint32_t taken = carry_ > 0 ? DropCarried(left) : Enqueue(position, data, left);
      position += taken;
      data += taken;
      left -= taken;
    }
    return true;
  }

  void Reset() override {
    carry_ = 0;
    es_position_ = 0;
    queue_.Reset();
    Base::Reset();
  }

  /// The queued bytes are lost.
  void ReleaseBuffers() override {
    queue_.Reset();
    queue_.Free();
    Base::ReleaseBuffers();
  }

 protected:
  BufferBlocked queue_;      // allocated by the first input
  uint32_t carry_ = 0;       // bytes of the last unit that are still to come, and to be passed over
  int64_t es_position_ = 0;  // elementary-stream bytes before the first queued one

 private:
  uint32_t DropCarried(uint32_t size) {
    size = std::min(size, carry_);
    carry_ -= size;
    es_position_ += size;
    return size;
  }

  /// Queues and scans as many of the bytes as fit, and returns how many.
  uint32_t Enqueue(uint64_t position, const uint8_t* data, uint32_t size) {
    // A header that fills the queue and still wants more is given up.
    if (queue_.GetDataSize() == kQueueCapacity) Dequeue(1);
    size = std::min(size, kQueueCapacity - queue_.GetDataSize());
    queue_.Append(position, data, static_cast<int32_t>(size));
    Dequeue(ScanQueue());
    return size;
  }

  void Dequeue(uint32_t size) {
    queue_.Release(static_cast<int32_t>(size));
    es_position_ += size;
  }

  /// Reports every header in the queue, and returns how many bytes are done with.
  uint32_t ScanQueue() {
    const uint8_t* const data = queue_.GetReadPointer();
    const uint32_t size = queue_.GetDataSize();
    uint32_t& offset = this->offset_;
    SkipInfo& reply = this->skip_;
    this->parser_.SetBuffer(data, size);
    offset = 0;
    while (const uint8_t* header = this->parser_.FindNextHeader()) {
      offset = static_cast<uint32_t>(header - data);
      const uint32_t available = size - offset;
      BaseEvent* const event =
          this->consumer_.OnSyntaxUnit(queue_.GetPosition(static_cast<int32_t>(offset)), header, available);
      if (!event) {
        if (this->consumer_.NeedsMoreData()) return offset;
        continue;
      }
      event->SetESPosition(es_position_ + offset);
      reply.skip = 0;
      this->Receiver().OnEvent(event, &reply);
      if (reply.skip > available) {
        carry_ = reply.skip - available;
        return size;
      }
      offset += reply.skip;
      if (reply.skip != 0) this->parser_.SetPosition(offset);
    }
    return this->parser_.GetPosition();
  }
};

}  // namespace SPL
