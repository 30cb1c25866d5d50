// The unit streams of PES packets, for program streams and the PIDs of transport streams.
#pragma once

#include <cstdint>

#include "demux/streams/unit_stream.h"
#include "spl/mpeg4/sl_config.h"
#include "spl/ps/pes_stream.h"

namespace DMX::STREAMS {

class DPSPESStream : public UnitStream<SPL_PS::PSPESStream> {
 public:
  using UnitStream::UnitStream;

  bool OnPacket(PacketEvent* event, SPL::SkipInfo* skip) override;
  bool OnData(uint64_t position, const uint8_t* data, uint32_t size, SPL::SkipInfo* skip, bool discontinuity) override;

 protected:
  /// The payload that comes next has a PTS.
  virtual void OnTimestamp() {}
  /// Shows a codec stream each unit before it goes out.
  virtual void ProcessPayload(uint64_t /*position*/, const uint8_t* /*data*/, uint32_t /*size*/) {}

  /// Shows the codec stream the payload that `TakePayload` has put into the unit, after its time if it has one, with
  /// `process` in the place of `ProcessPayload`, and sends the unit. A stream whose own `ProcessPayload` is final
  /// passes that, so that a packet's payload reaches it without a virtual call.
  template <class Process>
  void DeliverTaken(Process process) {
    if (unit_.pts == SPL::kNoTime) [[likely]] {
      process(static_cast<uint64_t>(unit_.position), unit_.data, unit_.size);
    } else {
      OnTimestamp();
      process(static_cast<uint64_t>(unit_.position), unit_.data, unit_.size);
      unit_.accumulated_pts = accumulated_pts_;
    }
    Send();
  }

 private:
  /// `ProcessPayload` as a virtual call.
  auto Processing() {
    return [this](uint64_t at, const uint8_t* bytes, uint32_t length) { ProcessPayload(at, bytes, length); };
  }
};

/// Each PES packet holds an MPEG-4 sync layer packet, whose header gives the time and is cut off.
class DPSPESStreamSL final : public DPSPESStream {
 public:
  DPSPESStreamSL(const StreamIdentifier& id, const SPL::BaseStreamDescriptor* descriptor, IDataDispatcherCallback& sink,
                 uint32_t data_offset, const SPL_MPEG4::MPEG4DescriptorSLConfig& config)
      : DPSPESStream(id, descriptor, sink, data_offset), config_(config) {}

  bool OnPacket(PacketEvent* event, SPL::SkipInfo* skip) override;

 private:
  const SPL_MPEG4::MPEG4DescriptorSLConfig config_;
};

}  // namespace DMX::STREAMS
