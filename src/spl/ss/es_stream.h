// An elementary stream of an MPEG-1 system stream.
#pragma once

#include <cstdint>

#include "spl/frame/packet_stream.h"
#include "spl/ss/headers.h"

namespace SPL_SS {

enum class E_ESStreamState : uint32_t { kPacketHeader, kPayload };

class SSESStream : public SPL::PacketStream<SSHdrPacket, E_ESStreamState> {
 public:
  explicit SSESStream(const StreamIdentifier& id, const SPL::BaseStreamDescriptor* descriptor = nullptr)
      : PacketStream(id, descriptor, FindNextStartCode) {}

  /// The payload event gets the position of the packet's start, not its own.
  bool OnPacket(PacketEvent* event, SPL::SkipInfo* skip) override {
    BeginPacket(*event, skip);
    return AnnouncePacket(event, event->GetHeader()->GetHeaderSize(), event->GetPosition());
  }
};

}  // namespace SPL_SS
