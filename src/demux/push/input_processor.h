// The parser, consumer and root stream for one kind of input, behind an interface that hides which.
#pragma once

#include <algorithm>
#include <cstdint>

#include "spl/frame/processor.h"
#include "spl/frame/start_code_parser.h"

namespace DMX {

class InputProcessor {
 public:
  virtual ~InputProcessor() = default;

  /// Returns how many bytes are consumed. `final`: no more will follow.
  virtual uint32_t Process(int64_t position, const uint8_t* data, uint32_t size, bool final) = 0;
  virtual void Reset() = 0;
};

/// A parser leaves the last bytes of an input for the next. This one also searches them when there is no next, and
/// otherwise lets a header wait until `kLookahead` of its bytes are there.
template <class Parser, int32_t kLookahead = 0>
class DrainingParser final : public Parser {
 public:
  void SetFinal(bool final) { final_ = final; }

  const uint8_t* FindNextHeader() override {
    const uint8_t* const header = Parser::FindNextHeader();
    if (!header) return final_ ? SearchTail() : nullptr;
    if (final_ || this->GetBytesFromHeader() >= kLookahead) return header;
    this->SetPosition(this->GetPosition() - this->GetSyncSize());
    return nullptr;
  }

 private:
  const uint8_t* SearchTail() {
    while (this->GetBytesLeft() > static_cast<int32_t>(SPL::kStartCodeSize)) {
      const uint8_t* const candidate = this->BufferEnd() - this->GetBytesLeft();
      const bool found = this->IsHeaderAt(candidate);
      this->SetPosition(this->GetPosition() + (found ? this->GetSyncSize() : 1));
      if (found) return candidate;
    }
    return nullptr;
  }

  bool final_ = false;
};

template <class Parser, class Consumer, class Stream>
class ContainerProcessor : public InputProcessor, public SPL::ParserProcessor<Parser, Consumer, Stream> {
  using Base = SPL::ParserProcessor<Parser, Consumer, Stream>;

 public:
  using Base::Process;

  uint32_t Process(int64_t position, const uint8_t* data, uint32_t size, bool final) override {
    const uint32_t skipped = std::min(to_skip_, size);
    to_skip_ -= skipped;
    uint32_t consumed = size;
    if (skipped < size) {
      if constexpr (requires { this->parser_.SetFinal(final); }) this->parser_.SetFinal(final);
      Base::Process(static_cast<uint64_t>(position) + skipped, data + skipped, static_cast<int32_t>(size - skipped),
                    false, false);
      to_skip_ = this->GetPendingSkip();
      consumed = skipped + this->GetOffset();
    }
    if (final) this->GetStream().EndInput();
    return consumed;
  }

  void Reset() override {
    Base::Reset();
    to_skip_ = 0;
  }

 private:
  uint32_t to_skip_ = 0;
};

/// `Stream` is a `BareStream`, which is told the bounds of each input since it delivers what lies between headers.
template <class Parser, class Consumer, class Stream, int32_t kLookahead = 0>
class BareProcessor final : public InputProcessor {
 public:
  uint32_t Process(int64_t position, const uint8_t* data, uint32_t size, bool final) override {
    Stream& stream = GetStream();
    auto& parser = processor_.GetParser();
    uint32_t consumed = std::min(stream.FrameRemainder(), size);
    stream.FrameRemainder() -= consumed;
    stream.BeginInput(position, data);
    if (consumed < size) {
      parser.SetFinal(final);
      processor_.Process(static_cast<uint64_t>(position) + consumed, data + consumed,
                         static_cast<int32_t>(size - consumed), false, false);
      consumed = final ? size : consumed + parser.GetPosition();
    }
    stream.EndInput(data + consumed);
    return consumed;
  }

  void Reset() override { processor_.Reset(); }

  Consumer& GetConsumer() { return processor_.GetConsumer(); }
  Stream& GetStream() { return processor_.GetStream(); }

 private:
  SPL::ParserProcessor<DrainingParser<Parser, kLookahead>, Consumer, Stream> processor_;
};

}  // namespace DMX
