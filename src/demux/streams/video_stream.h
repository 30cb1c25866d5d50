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

  bool OnData(uint64_t position, const uint8_t* data, uint32_t size, SPL::SkipInfo* skip, bool discontinuity) final {
    return ContinuePacket(
        position, data, size, skip, discontinuity,
        [this](uint64_t at, const uint8_t* bytes, uint32_t length) { ProcessPayload(at, bytes, length); });
  }

  void Reset() override {
    ResetParsing();
    DPSPESStream::Reset();
    processor_.Reset();
  }

 protected:
  /// Starts the timing afresh.
  virtual void ResetParsing() = 0;
  VELUNDA_INLINE void ProcessPayload(uint64_t position, const uint8_t* data, uint32_t size) final {
    // Most transport packets hold no start code, and are spared the processor.
    const auto first = static_cast<uint32_t>(platform::FindStartCodeInPayload(data, data + size) - data);
    if (first != size)
      processor_.Process(position + first, data + first, static_cast<int32_t>(size - first), false, false);
  }

  SPL::ParserProcessor<Parser, Consumer, Helper> processor_;
};

}  // namespace DMX::STREAMS
