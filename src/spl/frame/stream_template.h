// A container's elementary stream joined with the processor of the codec that it carries.
#pragma once

#include <cstdint>

#include "spl/frame/processor.h"
#include "spl/frame/stream.h"

namespace SPL {

/// `ES` names its header event `PacketEvent`, and its `OnPacket` and `OnData` leave their payload in `GetPayload`.
template <class Processor, class ES>
class BaseStreamTemplate : public ES {
 public:
  /// `head_size` bytes are dropped from the start of every packet's payload that is longer than that.
  BaseStreamTemplate(const StreamIdentifier& id, const BaseStreamDescriptor* descriptor, uint32_t head_size = 0)
      : ES(id, descriptor), head_size_(head_size) {
    processor_.GetStream().SetId(id);
  }

  BaseStream* GetElementaryStream() override { return &processor_.GetStream(); }
  void ReleaseBuffers() override { processor_.ReleaseBuffers(); }
  virtual Processor& GetProcessor() { return processor_; }

  bool OnPacket(typename ES::PacketEvent* event, SkipInfo* skip) override {
    if (!ES::OnPacket(event, skip)) return false;
    Forward(this->GetPayload().GetSize() > head_size_ ? head_size_ : 0, true);
    return true;
  }

  bool OnData(uint64_t position, const uint8_t* data, uint32_t size, SkipInfo* skip, bool discontinuity) override {
    if (!ES::OnData(position, data, size, skip, discontinuity)) return false;
    Forward(0, false);
    return true;
  }

  void Reset() override {
    processor_.Reset();
    ES::Reset();
  }

 private:
  void Forward(uint32_t head, bool unit_start) {
    const BaseEvent& payload = this->GetPayload();
    processor_.Process(payload.GetPosition() + head, payload.GetData() + head,
                       static_cast<int32_t>(payload.GetSize() - head), payload.IsDiscontinuity(), unit_start);
  }

  Processor processor_;
  uint32_t head_size_;
};

}  // namespace SPL
