// What the video streams share: they read the headers in their payload to sum up the pictures' durations.
#pragma once

#include <cstdint>

#include "demux/streams/pes_stream.h"
#include "platform/compiler.h"
#include "platform/start_code.h"
#include "spl/frame/event.h"
#include "spl/frame/processor.h"

namespace DMX::STREAMS {

/// Of a frame, in 100 ns, until the stream tells its rate.
inline constexpr int64_t kAssumedFrameDuration = 333'333;

/// What a codec's stream does with each header that the video stream reads: `on` of the video stream it reports to,
/// once that is set.
template <class Notify, class Header>
bool ReportHeader(Notify* notify, void (Notify::*on)(const Header&), const SPL::BaseEventParser<Header>* event) {
  if (notify) (notify->*on)(*event->GetHeader());
  return true;
}

/// `Helper` is the codec's stream; it reports the headers to its `notify`, the video stream that derives from this.
/// Each payload is parsed where it lies, so a header that a packet's end cuts off may be missed.
template <class Parser, class Consumer, class Helper>
class VideoStream : public DPSPESStream {
 public:
  /// `notify` is the video stream that derives from this, which the helper reports to. With `primed`, the consumer
  /// starts with the parameter sets that detection found in `descriptor`, where it found them.
  template <class Derived, class Descriptor>
  VideoStream(Derived& notify, const StreamIdentifier& id, const Descriptor* descriptor, IDataDispatcherCallback& sink,
              uint32_t data_offset, bool primed)
      : DPSPESStream(id, descriptor, sink, data_offset) {
    processor_.GetStream().notify = &notify;
    if (primed && descriptor && descriptor->IsValid()) processor_.GetConsumer().SetStreamDescriptor(*descriptor);
  }

  /// Most payloads continue a PES packet without a time and hold no start code: they cost the one call to the sink.
  /// The others go out of line, so that the common case saves no registers for the parser.
  bool OnData(uint64_t position, const uint8_t* data, uint32_t size, SPL::SkipInfo* skip, bool discontinuity) final {
    // Past UnitStream::OnData, which would send the payload before it is processed.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call)
    if (!PSPESStream::OnData(position, data, size, skip, discontinuity)) return false;
    PutPayload();
    if (!IsInPacket()) return true;
    // A whole packet's payload that the quick test clears holds no start code: its offset needs no working out.
    if (unit_.size == platform::start_code::kPayloadSize && !platform::start_code::MayHoldPattern(unit_.data))
        [[likely]] {
      if (unit_.pts != SPL::kNoTime) [[unlikely]] {
        DeliverWithHeaders(unit_.size);
        return true;
      }
      SendUntimed();
      return true;
    }
    if (unit_.size == 0) return true;
    const uint32_t first = FirstStartCode(unit_.data, unit_.size);
    if (unit_.pts != SPL::kNoTime || first != unit_.size) {
      DeliverWithHeaders(first);
      return true;
    }
    Send();
    return true;
  }

  void Reset() override {
    ResetParsing();
    DPSPESStream::Reset();
    processor_.Reset();
  }

 protected:
  /// Starts the timing afresh.
  virtual void ResetParsing() = 0;
  void ProcessPayload(uint64_t position, const uint8_t* data, uint32_t size) final {
    ProcessFrom(FirstStartCode(data, size), position, data, size);
  }

  SPL::ParserProcessor<Parser, Consumer, Helper> processor_;

 private:
  /// Of the bytes, the offset of the first start code, or `size`. Most transport packets hold none, and are spared the
  /// processor.
  static uint32_t FirstStartCode(const uint8_t* data, uint32_t size) {
    return static_cast<uint32_t>(platform::FindStartCodeInPayload(data, data + size) - data);
  }
  void ProcessFrom(uint32_t first, uint64_t position, const uint8_t* data, uint32_t size) {
    if (first != size)
      processor_.Process(position + first, data + first, static_cast<int32_t>(size - first), false, false);
  }
  /// The payload in the unit holds headers from `first` on, or has a time.
  [[gnu::noinline]] void DeliverWithHeaders(uint32_t first) {
    DeliverTaken([this, first](uint64_t position, const uint8_t* data, uint32_t size) {
      ProcessFrom(first, position, data, size);
    });
  }
};

}  // namespace DMX::STREAMS
