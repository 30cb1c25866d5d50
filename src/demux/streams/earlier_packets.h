// The detection buffer as the start-up parses it: a stream that a PMT lists only now is probed with the packets of
// its PID that came before that PMT, so that a lost first PMT costs one table interval and not a GOP.
#pragma once

#include <cstdint>
#include <span>

#include "demux/streams/transport_stream.h"

namespace DMX::STREAMS {

/// Lent to a transport stream for as long as it lives, over one parsing pass of the detection buffer, whose packets
/// it follows.
class EarlierPackets final : private SPL::StreamStateListener {
 public:
  /// `bytes` begin at stream position `position` and stay valid while this lives; `packet_size` is their stride.
  EarlierPackets(DTSTransportStream& stream, uint64_t position, std::span<const uint8_t> bytes, uint8_t packet_size);
  EarlierPackets(const EarlierPackets&) = delete;
  EarlierPackets& operator=(const EarlierPackets&) = delete;
  ~EarlierPackets();

  /// Gives each of `streams`, which have had none of them yet, the packets of its PID that lie before the current one,
  /// from stream position `from` on.
  void Feed(std::span<SPL_TS::TSStreamPIDBase* const> streams, uint64_t from = 0) const;
  /// The stream position of the packet that the stream is given now.
  uint64_t GetCurrent() const { return current_; }

 private:
  void OnStateChanged(SPL::StreamStateHelper* stream) override;

  DTSTransportStream& stream_;
  uint64_t position_;
  std::span<const uint8_t> bytes_;
  uint8_t packet_size_;
  uint64_t current_;  // the position of the packet that the stream is given now
};

}  // namespace DMX::STREAMS
