// Turns the start codes of an MPEG-1 system stream into header events.
#pragma once

#include "spl/frame/consumer.h"
#include "spl/ps/pack_header.h"
#include "spl/ss/headers.h"

namespace SPL_SS {

// Tries each start code as a packet, then as a pack header, then as a system header, and returns
// the first event that results, or null.
class SSParserConsumer : public SPL::BaseParserConsumer {
 public:
  SPL::BaseEvent* OnSyntaxUnit(uint64_t position, const uint8_t* header, uint32_t available) override {
    SPL::BaseEvent* event = packet_.Parse(position, header, available);
    // Must follow the packet parse, which sets IsCutOff. It is assigned on every call, so a
    // request for more data does not outlast its unit.
    needs_more_data_ = packet_.header.IsCutOff() || SPL_PS::PSHdrSysPack::IsCutOff(header, available);
    if (!event) event = pack_.Parse(position, header, available);
    if (!event) event = system_header_.Parse(position, header, available);
    return event;
  }

 private:
  SPL::HeaderSlot<SSHdrPack> pack_;
  SPL::HeaderSlot<SSHdrPacket> packet_;
  SPL::HeaderSlot<SPL_PS::PSHdrSysPack> system_header_;
};

}  // namespace SPL_SS
