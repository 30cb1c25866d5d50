// The loop that drives a parser, a consumer and a stream over the caller's bytes, without copying them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "spl/frame/consumer.h"
#include "spl/frame/event.h"
#include "spl/frame/parser.h"

namespace SPL {

/// Takes a byte stream in arbitrary pieces, from one thread at a time.
class ParserProcessorBase {
 public:
  virtual ~ParserProcessorBase() = default;

  /// `position` is the caller's number for `data[0]`. `discontinuity`: the data do not follow the previous input.
  /// `unit_start`: they begin the payload of a container packet.
  virtual bool Process(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity, bool unit_start) = 0;
  /// Forgets all parsing state.
  virtual void Reset() = 0;
  /// Frees the memory that can be allocated again when needed.
  virtual void ReleaseBuffers() = 0;
  /// Resets parser, consumer and stream, but not the skip state.
  virtual void ResetParsing() {}
  /// How many bytes of the last input are consumed. The caller offers the others again, ahead of new ones.
  virtual uint32_t GetOffset() const { return 0; }
  /// How many bytes the caller must drop before the next input.
  virtual uint32_t GetPendingSkip() const { return 0; }
  /// Resets parser, consumer and skip state, but not the stream.
  virtual void ResetParser() {}
  /// A fresh processor for the same format; null from a stream that is its own processor.
  virtual std::unique_ptr<ParserProcessorBase> CreateNew() const { return nullptr; }
};

template <class Parser, class Consumer, class Stream>
class ParserProcessor : public ParserProcessorBase {
 public:
  ParserProcessor() = default;
  ~ParserProcessor() override { stream_.Release(); }

  bool Process(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity, bool /*unit_start*/) override {
    const auto length = static_cast<uint32_t>(std::max(size, 0));
    const InputLoan loan(stream_, data, length);
    skip_.skip = 0;
    if (IsPayloadExpected(0)) skip_.payload_consumer->OnData(position, data, length, &skip_, discontinuity);
    offset_ = std::min(skip_.skip, length);
    pending_skip_ = skip_.skip - offset_;
    const uint32_t taken = offset_;
    if (taken < length && (skip_.remaining == SkipInfo::kUnbounded || !IsPayloadExpected(length - taken))) {
      offset_ += Scan(position + taken, data + taken, length - taken, discontinuity);
    }
    return true;
  }

  void Reset() override {
    ParserProcessor::ResetParsing();
    skip_ = {};
    pending_skip_ = 0;
  }
  void ReleaseBuffers() override { stream_.ReleaseBuffers(); }
  void ResetParsing() override {
    ResetScan();
    Receiver().Reset();
  }
  uint32_t GetOffset() const override { return offset_; }
  uint32_t GetPendingSkip() const override { return pending_skip_; }
  void ResetParser() override {
    ResetScan();
    skip_ = {};
  }
  std::unique_ptr<ParserProcessorBase> CreateNew() const override { return std::make_unique<ParserProcessor>(); }

  Parser& GetParser() { return parser_; }
  Consumer& GetConsumer() { return consumer_; }
  Stream& GetStream() { return stream_; }
  const Stream& GetStream() const { return stream_; }

 protected:
  BaseEventConsumer& Receiver() { return stream_; }

  Parser parser_;
  Consumer consumer_;
  Stream stream_;
  uint32_t offset_ = 0;
  uint32_t pending_skip_ = 0;
  SkipInfo skip_;

 private:
  /// A stream that can point into the caller's bytes, rather than copy what it keeps of them, is told where they are
  /// for as long as they are valid, whichever way `Process` ends.
  class InputLoan {
   public:
    InputLoan(Stream& stream, const uint8_t* data, uint32_t size) : stream_(stream) {
      if constexpr (kLends) stream_.LendInput({data, size});
    }
    InputLoan(const InputLoan&) = delete;
    InputLoan& operator=(const InputLoan&) = delete;
    ~InputLoan() {
      if constexpr (kLends) stream_.ReturnInput();
    }

   private:
    static constexpr bool kLends = requires(Stream & stream) { stream.ReturnInput(); };
    Stream& stream_;
  };

  /// A header that is cut off is offered again, unless this much of it is there: the caller's buffer must drain.
  static constexpr uint32_t kLongestAwaitedHeader = 512;

  /// A parser whose units follow each other a stride apart hands out those that do, behind a unit that it found,
  /// without a search and without the consumer's tests of a unit found by one.
  static constexpr bool kFollowsStride = requires(Parser & parser, Consumer& consumer) {
    parser.FollowStride(consumer, uint64_t{}, [](auto*) { return uint32_t{}; });
  };

  bool IsPayloadExpected(uint32_t more_than) const { return skip_.remaining > more_than && skip_.payload_consumer; }

  void ResetScan() {
    offset_ = 0;
    parser_.Reset();
    consumer_.Reset();
  }

  /// Reports every header in the bytes, and returns how many of the bytes are done with.
  uint32_t Scan(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity) {
    parser_.SetBuffer(data, size);
    bool reported = false;
    uint32_t done = 0;
    while (const uint8_t* header = parser_.FindNextHeader()) {
      done = static_cast<uint32_t>(header - data);
      const uint32_t available = size - done;
      auto* const event = consumer_.OnSyntaxUnit(position + done, header, available);
      if (!event) [[unlikely]] {
        if (!consumer_.NeedsMoreData() || available >= kLongestAwaitedHeader) continue;
        parser_.SetPosition(done);
        break;
      }
      reported = true;
      if (std::exchange(discontinuity, false)) event->SetDiscontinuity(true);
      parser_.OnEventCreated(&consumer_);
      Hand(event);
      // What a unit has beyond the input is not carried over: a stream that wants it names a payload consumer.
      if (skip_.skip != 0) parser_.SetPosition(done + std::min(skip_.skip, available));
      done = parser_.GetPosition();
      // Only where the input holds more than another unit of this one's length behind it, which pushes of about
      // a unit each never do.
      if constexpr (kFollowsStride) {
        if (available <= uint64_t{2} * skip_.skip) continue;
        done = parser_.FollowStride(consumer_, position, Following{*this});
      }
    }
    if (reported) return done;
    Receiver().OnUnparsedData(position, data, parser_.GetPosition());
    return parser_.GetPosition();
  }

  /// What a parser that follows a stride hands each unit in step to.
  struct Following {
    ParserProcessor& processor;

    template <class Event>
    uint32_t operator()(Event* event) {
      processor.Hand(event);
      return processor.skip_.skip;
    }
    /// A stream that can take a unit from its bytes, rather than from the consumer's event, is offered it first. Its
    /// skip is a stride, as that of the unit before it was. True if it took the unit.
    bool TakeInStep(uint64_t position, const uint8_t* data, const uint8_t* end, uint32_t stride) requires
        requires(Stream& stream) {
      stream.TakeInStep(position, data, end, stride);
    }
    {
      try {
        return processor.stream_.TakeInStep(position, data, end, stride);
      } catch (...) {  // NOLINT(bugprone-empty-catch): as in `Hand`; the stream has the unit
        return true;
      }
    }
  };

  /// `event` has the type that the consumer gives, which a stream may take without testing it.
  template <class Event>
  void Hand(Event* event) {
    skip_.skip = 0;
    try {
      // Through the stream's own type, so that the handler of a final stream is called directly.
      stream_.OnEvent(event, &skip_);
    } catch (...) {  // NOLINT(bugprone-empty-catch): one unit that fails must not cost the rest of the input
    }
  }
};

}  // namespace SPL
