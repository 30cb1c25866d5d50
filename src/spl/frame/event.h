// Events, which carry a parsed header or a piece of payload, and the interface that receives them.
#pragma once

#include <cstdint>

#include "spl/frame/reference_time.h"

namespace SPL {

template <class Hdr>
class BaseEventParser;

/// A view of bytes that stay the sender's. It is valid during the call that delivers it, and then reused.
class BaseEvent {
 public:
  BaseEvent() = default;
  BaseEvent(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity) {
    Set(position, data, size, discontinuity);
  }

  /// Also clears the elementary-stream position and the unit-start flag.
  void Set(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity) {
    position_ = position;
    es_position_ = kNoPosition;
    data_ = data;
    size_ = size;
    discontinuity_ = discontinuity;
    unit_start_ = false;
  }

  /// Of the first byte, in the numbering of whoever fed the bytes.
  uint64_t GetPosition() const { return position_; }
  /// Counted in bytes of the elementary stream; `kNoPosition` unless a queued processor sent the event.
  int64_t GetESPosition() const { return es_position_; }
  const uint8_t* GetData() const { return data_; }
  /// For a header, the bytes from its start to the end of the scanned buffer, not the length of its unit.
  uint32_t GetSize() const { return size_; }
  bool IsDiscontinuity() const { return discontinuity_; }
  /// The bytes begin the payload of a container packet.
  bool IsUnitStart() const { return unit_start_; }

  void SetESPosition(int64_t position) { es_position_ = position; }
  void SetDiscontinuity(bool discontinuity) { discontinuity_ = discontinuity; }
  void SetUnitStart(bool unit_start) { unit_start_ = unit_start; }

  /// This event if it carries a `Hdr`, else null. Costs one comparison.
  template <class Hdr>
  BaseEventParser<Hdr>* As() {
    return kind_ == &kind_of<Hdr> ? static_cast<BaseEventParser<Hdr>*>(this) : nullptr;
  }

 private:
  template <class Hdr>
  friend class BaseEventParser;

  // Only the address counts. Not const, so that no linker folds two of them into one.
  template <class Hdr>
  static inline char kind_of = 0;

  // Stays with the object: the plain part of a header event can be copied without becoming one.
  struct Kind {
    Kind() = default;
    Kind(const Kind&) {}
    Kind& operator=(const Kind&) { return *this; }  // NOLINT(bugprone-unhandled-self-assignment): copies nothing
    bool operator==(const char* other) const { return tag == other; }
    const char* tag = nullptr;
  };

  Kind kind_;
  uint64_t position_ = 0;
  int64_t es_position_ = kNoPosition;
  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  bool discontinuity_ = false;
  bool unit_start_ = false;
};

/// An event with the header that was parsed from its bytes. The header stays the sender's too.
template <class Hdr>
class BaseEventParser : public BaseEvent {
 public:
  BaseEventParser() { kind_.tag = &kind_of<Hdr>; }
  BaseEventParser(Hdr* header, uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity)
      : BaseEventParser() {
    Set(header, position, data, size, discontinuity);
  }
  BaseEventParser(const BaseEventParser& other) : BaseEventParser() { *this = other; }
  BaseEventParser& operator=(const BaseEventParser&) = default;

  void Set(Hdr* header, uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity) {
    header_ = header;
    BaseEvent::Set(position, data, size, discontinuity);
  }
  Hdr* GetHeader() const { return header_; }

 private:
  Hdr* header_ = nullptr;
};

class BaseEventConsumer;

/// A receiver's reply to the processor that drives it.
struct SkipInfo {
  /// The `remaining` of a unit whose end is not known yet.
  static constexpr uint32_t kUnbounded = 0xFFFFFFFF;

  /// Bytes to pass over, counted from the start of the unit or of the data; 0 goes on behind the sync bytes.
  uint32_t skip = 0;
  /// Bytes that `payload_consumer` expects from later inputs, through `OnData`.
  uint32_t remaining = 0;
  BaseEventConsumer* payload_consumer = nullptr;
};

class BaseEventConsumer {
 public:
  virtual ~BaseEventConsumer() = default;

  virtual bool OnEvent(BaseEvent* event, SkipInfo* skip) = 0;
  /// Bytes that continue the unit announced earlier. The reply says how many were taken and are still expected.
  virtual bool OnData(uint64_t position, const uint8_t* data, uint32_t size, SkipInfo* skip, bool discontinuity) = 0;
  /// Bytes of an input in which no header was found.
  virtual bool OnUnparsedData(uint64_t /*position*/, const uint8_t* /*data*/, uint32_t /*size*/) { return true; }
  virtual void Reset() = 0;
};

/// Calls the one of `handlers` that takes the event's header class and returns its result; false if none does.
/// Inlined into each stream's `OnEvent`, where the handlers are constants: called out of line, every event would pay
/// for passing the whole table of member pointers.
template <class Stream, class... Owner, class... Hdr>
[[gnu::always_inline]] inline bool DispatchEvent(Stream* stream, BaseEvent* event, SkipInfo* skip,
                                                 bool (Owner::*... handlers)(BaseEventParser<Hdr>*, SkipInfo*)) {
  return ((event->As<Hdr>() != nullptr && (stream->*handlers)(event->As<Hdr>(), skip)) || ...);
}

}  // namespace SPL
