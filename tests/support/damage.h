// Bit errors such as a live feed near the edge of its reception has: a few bits flipped in some of its packets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/bytes.h"

namespace test {

struct Damage {
  size_t period = 50;        ///< One packet of every so many is hit, at a random place within each run of them.
  uint32_t seed = 1;         ///< The same seed flips the same bits, on every target.
  size_t packet_size = 188;  ///< The stride: the bytes of a packet that may be hit.
};

/// Where the bits were flipped: the packet's offset in the stream, and how many bits.
struct Hit {
  size_t offset = 0;
  int bits = 0;
};

/// Flips one to three random bits of one packet in each run of `damage.period` packets, anywhere in the packet, its
/// header and adaptation field included. A trailing piece shorter than a packet is left alone.
std::vector<Hit> DamagePackets(Bytes& stream, const Damage& damage);

/// A damaged copy.
inline Bytes Damaged(ByteSpan stream, const Damage& damage) {
  Bytes copy(stream.begin(), stream.end());
  DamagePackets(copy, damage);
  return copy;
}

/// A transport stream without one in `period` of the packets of `pid` that continue a PES packet and have no
/// adaptation field, as packets that are lost, or sent to another PID by a bit error, leave it.
Bytes WithoutContinuations(ByteSpan stream, uint16_t pid, size_t period);

/// `stream`'s packets in runs of `shortest` to `longest`, each with up to 400 bytes of junk behind it, as a capture
/// that loses sync again and again has them. With `syncs`, the junk holds a sync byte and another a stride behind it,
/// as though a packet began there; else it holds none.
Bytes WithJunkBetweenRuns(ByteSpan stream, uint32_t seed, bool syncs = false, size_t shortest = 2, size_t longest = 6);

}  // namespace test
