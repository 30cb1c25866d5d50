/*
 * Recognises PVA by checking that each packet's length leads exactly to the next header, since two
 * matching letters alone prove little.
 */
#include "spl/pva/stream_descriptor.h"

namespace SPL_PVA {

bool PVAStreamDescriptor::Detect(const uint8_t* data, uint32_t size) {
  constexpr int kLinksNeeded = 6;
  header.Reset();
  PVAParser parser;
  parser.SetBuffer(data, size);
  const auto parse = [&](PVAHdr& into, const uint8_t* start) {
    return start && into.Parse(start, static_cast<uint32_t>(parser.GetBytesFromHeader()));
  };

  const uint8_t* packet = parser.FindNextHeader();
  if (!parse(header, packet)) return false;
  for (int links = 1;; ++links) {
    const auto packet_size = static_cast<int32_t>(header.GetPacketSize());
    parser.Skip(packet_size);
    const uint8_t* const next = parser.FindNextHeader();
    PVAHdr next_header;
    // The search can pass over bytes to reach a later "AV", so the distance is compared too: a
    // 100-byte packet needs its successor exactly 100 bytes on.
    if (!parse(next_header, next) || next - packet != packet_size) return false;
    if (links == kLinksNeeded || parser.GetBytesLeft() < 2 * static_cast<int32_t>(next_header.GetPacketSize())) {
      return SetValid();
    }
    header = next_header;
    packet = next;
  }
}

}  // namespace SPL_PVA
