// An elementary stream of a PVA stream.
#pragma once

#include <cstdint>

#include "spl/frame/packet_stream.h"
#include "spl/pva/header.h"

namespace SPL_PVA {

enum class E_PVAEStreamState : uint32_t { kPacketHeader, kPayload };

class PVAEStream : public SPL::PacketStream<PVAHdr, E_PVAEStreamState> {
 public:
  explicit PVAEStream(const StreamIdentifier& id, const SPL::BaseStreamDescriptor* descriptor = nullptr)
      : PacketStream(id, descriptor, nullptr) {}

  /// Also cuts off the PES header of an audio packet. The payload event gets the position of the packet's start.
  bool OnPacket(PacketEvent* event, SPL::SkipInfo* skip) override;
  void Reset() override;

  /// From the PES header in the current audio packet, at 90 kHz; `kNoTime` if it has none.
  int64_t GetPTS() const { return pts_; }

 private:
  int64_t pts_ = SPL::kNoTime;
};

}  // namespace SPL_PVA
