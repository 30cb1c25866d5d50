/*
 * Handles a PES packet in two steps, the header through BeginPacket and then the payload through
 * AnnouncePacket, which must keep this order.
 */
#include "spl/ps/pes_stream.h"

#include "spl/ps/pack_header.h"

namespace SPL_PS {

PSPESStream::PSPESStream(const StreamIdentifier& id, const SPL::BaseStreamDescriptor* descriptor)
    : PacketStream(id, descriptor, FindNextStartCode) {}

bool PSPESStream::OnPacket(PesEvent* event, SPL::SkipInfo* skip) {
  ParsePacketHeader(event, skip);
  OnPayload(event, skip);
  return true;
}

bool PSPESStream::ParsePacketHeader(PesEvent* event, SPL::SkipInfo* skip) {
  BeginPacket(*event, skip);
  return true;
}

bool PSPESStream::OnPayload(PesEvent* event, SPL::SkipInfo* /*skip*/) {
  const uint32_t header_size = event->GetHeader()->GetHeaderSize();
  // A packet at position 1000 with a 14-byte header has its payload at 1014.
  return AnnouncePacket(event, header_size, event->GetPosition() + header_size);
}

}  // namespace SPL_PS
