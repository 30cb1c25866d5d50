// The bases of the stream objects, which receive a processor's events.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "spl/frame/event.h"
#include "spl/frame/relation.h"
#include "spl/frame/stream_descriptor.h"
#include "spl/frame/stream_identifier.h"
#include "spl/frame/stream_state.h"

namespace SPL {

/// A node of the stream graph with an identifier and, perhaps, a descriptor.
class BaseStream : public BaseRelation {
 public:
  BaseStream() = default;
  /// Keeps a clone of `descriptor`.
  explicit BaseStream(const StreamIdentifier& id, const BaseStreamDescriptor* descriptor = nullptr)
      : id_(id), descriptor_(descriptor ? descriptor->Clone() : nullptr) {}

  const StreamIdentifier& GetId() const { return id_; }
  void SetId(const StreamIdentifier& id) { id_ = id; }
  BaseStreamDescriptor* GetDescriptor() const { return descriptor_.get(); }
  void SetDescriptor(std::unique_ptr<BaseStreamDescriptor> descriptor) { descriptor_ = std::move(descriptor); }

  /// The codec stream that this one feeds, if any.
  virtual BaseStream* GetElementaryStream() { return nullptr; }
  /// An extension point. Nothing here calls it: a derived stream may give it a use and call it.
  virtual void OnHook6() {}
  /// Frees the memory that can be allocated again when needed.
  virtual void ReleaseBuffers() {}

 private:
  StreamIdentifier id_;
  std::unique_ptr<BaseStreamDescriptor> descriptor_;
};

/// What the streams of all codecs share. Each adds one virtual handler per header class, and an `OnEvent` that
/// passes them to `DispatchEvent`.
template <class State>
class CodecStream : public BaseStream, public BaseEventConsumer, public StreamState<State> {
 public:
  using BaseStream::BaseStream;

  bool OnData(uint64_t, const uint8_t*, uint32_t, SkipInfo*, bool) override { return true; }
  void Reset() override {}

 protected:
  /// The whole of a handler: tells the listeners, and has the processor pass over `length` bytes of the unit.
  bool Report(State state, BaseEvent* event, SkipInfo* skip, uint32_t length) {
    this->Announce(state, event);
    skip->skip = length;
    return true;
  }
};

}  // namespace SPL
