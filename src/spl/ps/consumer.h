// Turns the start codes of a program stream into header events.
#pragma once

#include "spl/frame/consumer.h"
#include "spl/ps/pack_header.h"
#include "spl/ps/pes_packet.h"

namespace SPL_PS {

class PSProgramStreamParserConsumer : public SPL::BaseParserConsumer {
 public:
  /// Waits for the end of a system header and for a sub-stream id, so that routing does not depend on where the
  /// input happens to be cut.
  SPL::BaseEvent* OnSyntaxUnit(uint64_t position, const uint8_t* header, uint32_t available) override {
    needs_more_data_ = PSHdrSysPack::IsCutOff(header, available);
    if (auto* event = packet_.Parse(position, header, available, /*strict=*/true)) {
      needs_more_data_ = packet_.header.LacksSubStreamId(available);
      return needs_more_data_ ? nullptr : event;
    }
    if (auto* event = pack_.Parse(position, header, available)) return event;
    return system_header_.Parse(position, header, available);
  }

 private:
  SPL::HeaderSlot<PSPackHeader> pack_;
  SPL::HeaderSlot<PSPesPacket> packet_;
  SPL::HeaderSlot<PSHdrSysPack> system_header_;
};

}  // namespace SPL_PS
