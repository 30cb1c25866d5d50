/*
 * Probes a buffer for program stream structure by parsing headers from one start code to the next.
 * One probe looks for packs and packets close together, the other for a long chain of packets
 * without packs. Both use strict parsing, so that marker bits weed out chance start codes.
 */
#include "spl/ps/detect_pes.h"

#include "spl/frame/stream_identifier.h"
#include "spl/ps/pack_header.h"
#include "spl/ps/packet_chain.h"
#include "spl/ps/pes_packet.h"

namespace SPL_PS {
namespace {

// Gives the strict parse the signature that PacketChain wants as a template argument.
bool ParseStrictly(PSPesPacket& packet, const uint8_t* data, uint32_t size) { return packet.Parse(data, size, true); }

}  // namespace

bool DetectPES::DetectProgramStream(const uint8_t* data, uint32_t size) {
  constexpr int32_t kRoomForNextHeader = 32;
  PSProgramStreamParser parser;
  parser.SetBuffer(data, size);
  const auto available = [&] { return static_cast<uint32_t>(parser.GetBytesFromHeader()); };
  PSPackHeader pack;
  PSPesPacket packet;
  bool pack_seen = false;
  bool packet_seen = false;
  while (const uint8_t* start = parser.FindNextHeader()) {
    if (pack.Parse(start, available())) {
      if (packet_seen) return true;
      pack_seen = true;
      continue;
    }
    if (!ParseStrictly(packet, start, available())) continue;
    const auto packet_size = static_cast<int32_t>(packet.GetPacketSize());
    // An unbounded packet has no known end to jump to, so the search goes on inside it and a later
    // pack header decides.
    if (packet_size == 0) {
      packet_seen = true;
    } else if (parser.GetBytesLeft() > packet_size + kRoomForNextHeader) {
      parser.Skip(packet_size);
      const uint8_t* const next = parser.FindNextHeader();
      if (!next) return false;
      if (pack.Parse(next, available())) return true;
      if (!ParseStrictly(packet, next, available())) continue;
      // Two adjoining packets are enough only after a pack header; otherwise a pack must still
      // follow.
      if (pack_seen) return true;
      packet_seen = true;
    }
  }
  return false;
}

bool DetectPES::DetectPESStream(const uint8_t* data, uint32_t size) {
  constexpr uint32_t kPacketsNeeded = 16;
  // Unbounded video packets hold start codes of their own, but bare video has far more of them per false packet.
  constexpr uint32_t kMissesPerPacket = 25;
  PacketChain<PSPesPacket, ParseStrictly> chain(data, size);
  if (!chain.Find() || IsPaddingStreamId(chain.GetHeader().stream_id)) return false;
  // Start codes before the first packet do not count against the chain.
  const uint32_t leading_misses = chain.GetMisses();
  for (uint32_t chained = 1; chain.Follow(); ++chained) {
    // The count is of steps behind the first packet. At step 16, 399 misses pass (399 / 25 is 15),
    // but 400 do not.
    if (chained >= kPacketsNeeded && chained > (chain.GetMisses() - leading_misses) / kMissesPerPacket) return true;
  }
  return false;
}

}  // namespace SPL_PS
