/*
 * Holds two independent probes for an MPEG-1 system stream, each of which needs four hits.
 * DetectPack counts pack headers wherever they lie, while DetectPacket serves streams without them
 * by following a chain of packets.
 */
#include "spl/ss/stream_descriptor.h"

#include "spl/frame/stream_identifier.h"
#include "spl/ps/packet_chain.h"
#include "spl/ss/headers.h"

namespace SPL_SS {
namespace {

constexpr int kHeadersNeeded = 4;

bool ParsePacket(SSHdrPacket& packet, const uint8_t* data, uint32_t size) { return packet.Parse(data, size); }

}  // namespace

bool SSSystemStreamDescriptor::DetectPack(const uint8_t* data, uint32_t size) {
  SPL_PS::PSProgramStreamParser parser;
  parser.SetBuffer(data, size);
  SSHdrPack pack;
  int count = 0;
  while (const uint8_t* start = parser.FindNextHeader()) {
    // A start code that does not parse as an MPEG-1 pack header leaves the count alone, so packets
    // may lie between the packs.
    if (pack.Parse(start, static_cast<uint32_t>(parser.GetBytesFromHeader())) && ++count == kHeadersNeeded) {
      return SetValid();
    }
  }
  return false;
}

bool SSSystemStreamDescriptor::DetectPacket(const uint8_t* data, uint32_t size) {
  SPL_PS::PacketChain<SSHdrPacket, ParsePacket> chain(data, size);
  if (!chain.Find()) return false;
  for (int count = 0; chain.Follow();) {
    const SSHdrPacket& packet = chain.GetHeader();
    const bool is_media = IsVideoStreamId(packet.stream_id) || IsAudioStreamId(packet.stream_id);
    // Other packets, and those of open length, keep the chain going without adding to the count.
    if (is_media && packet.packet_length != 0 && ++count == kHeadersNeeded) return SetValid();
  }
  return false;
}

}  // namespace SPL_SS
