// Consumers, which parse the header that a parser found and wrap it in an event.
#pragma once

#include <cstdint>

#include "spl/frame/event.h"

namespace SPL {

class BaseParserConsumer {
 public:
  virtual ~BaseParserConsumer() = default;

  /// The event for the header at `header`, valid until the next call, or null if it does not parse. `available`
  /// counts the bytes from there to the end of the buffer.
  virtual BaseEvent* OnSyntaxUnit(uint64_t position, const uint8_t* header, uint32_t available) = 0;
  virtual void Reset() { needs_more_data_ = false; }
  /// An extension point. Nothing here calls it: a derived consumer may give it a use and call it.
  virtual void OnHook() {}
  /// The last header gave no event only because the buffer ended too early.
  virtual bool NeedsMoreData() const { return needs_more_data_; }

 protected:
  bool needs_more_data_ = false;
};

/// A consumer's reusable header of one class, with the event that carries it.
template <class Hdr>
class HeaderSlot {
 public:
  Hdr header;

  /// The event for `header` as it stands.
  BaseEventParser<Hdr>* Emit(uint64_t position, const uint8_t* data, uint32_t size) {
    event_.Set(&header, position, data, size, false);
    return &event_;
  }

  /// The event if `header.Parse(data, size, arguments...)` succeeds, else null.
  template <class... Arguments>
  BaseEventParser<Hdr>* Parse(uint64_t position, const uint8_t* data, uint32_t size, const Arguments&... arguments) {
    return header.Parse(data, size, arguments...) ? Emit(position, data, size) : nullptr;
  }

  /// As `Parse`, for a header that later ones depend on: a failure leaves `header` as it was.
  BaseEventParser<Hdr>* Replace(uint64_t position, const uint8_t* data, uint32_t size) {
    Hdr parsed;
    if (!parsed.Parse(data, size)) return nullptr;
    header = parsed;
    return Emit(position, data, size);
  }

 private:
  BaseEventParser<Hdr> event_;
};

/// The consumer of a format that has only one kind of header.
template <class Hdr>
class SingleHeaderConsumer : public BaseParserConsumer {
 public:
  BaseEvent* OnSyntaxUnit(uint64_t position, const uint8_t* header, uint32_t available) override {
    return slot_.Parse(position, header, available);
  }

 private:
  HeaderSlot<Hdr> slot_;
};

}  // namespace SPL
