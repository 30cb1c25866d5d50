// An elementary stream carried in PES packets, in a program stream or in a PID of a transport stream.
#pragma once

#include <cstdint>

#include "spl/frame/packet_stream.h"
#include "spl/ps/pes_packet.h"

namespace SPL_PS {

enum class E_PESStreamState : uint32_t { kPacketHeader, kPayload };

class PSPESStream : public SPL::PacketStream<PSPesPacket, E_PESStreamState> {
 public:
  explicit PSPESStream(const StreamIdentifier& id, const SPL::BaseStreamDescriptor* descriptor = nullptr);

  bool OnPacket(PesEvent* event, SPL::SkipInfo* skip) override;
  /// Works out how many of the event's bytes belong to the packet, and how many are still to come.
  virtual bool ParsePacketHeader(PesEvent* event, SPL::SkipInfo* skip);
  /// Follows `ParsePacketHeader`: announces the header, then the payload.
  virtual bool OnPayload(PesEvent* event, SPL::SkipInfo* skip);

  bool OnData(uint64_t position, const uint8_t* data, uint32_t size, SPL::SkipInfo* skip, bool discontinuity) override {
    if (!GetId().is_ts) return PacketStream::OnData(position, data, size, skip, discontinuity);
    tracker_.ContinueDelimited(position, data, size, skip, discontinuity);
    return AnnouncePayload();
  }
};

}  // namespace SPL_PS
