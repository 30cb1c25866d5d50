/*
 * Spoils transport streams: DamagePackets flips bits in place and reports where, while the other
 * two functions build a new stream, one leaving packets out and one putting junk in. Those two
 * count strides of 188 bytes from the first byte, so their input has to begin on a packet
 * boundary.
 */
#include "support/damage.h"

#include <algorithm>
#include <random>

namespace test {
namespace {

constexpr size_t kPacketSize = 188;
constexpr uint8_t kSyncByte = 0x47;

}  // namespace

// Only the engine's raw output is used: the distributions of the standard library differ between its makers.
std::vector<Hit> DamagePackets(Bytes& stream, const Damage& damage) {
  std::mt19937 random(damage.seed);
  const size_t packets = stream.size() / damage.packet_size;
  const size_t packet_bits = damage.packet_size * 8;
  std::vector<Hit> hits;
  // The period must be above zero. With 120 packets and a period of 50, runs start at 0, 50 and
  // 100, and the last one draws from its 20 packets.
  for (size_t first = 0; first < packets; first += damage.period) {
    const size_t offset = (first + random() % std::min(damage.period, packets - first)) * damage.packet_size;
    const int bits = 1 + static_cast<int>(random() % 3);
    size_t flipped[3] = {};
    for (int i = 0; i < bits; ++i) {
      // Drawn again until distinct, as a second flip of a bit would undo the first and falsify the
      // reported count.
      do {
        flipped[i] = random() % packet_bits;
      } while (std::find(flipped, flipped + i, flipped[i]) != flipped + i);
      // Bit 13 lies in byte 1 under the mask 0x04.
      stream[offset + flipped[i] / 8] ^= static_cast<uint8_t>(0x80 >> flipped[i] % 8);
    }
    hits.push_back({offset, bits});
  }
  return hits;
}

Bytes WithoutContinuations(ByteSpan stream, uint16_t pid, size_t period) {
  Bytes kept;
  size_t continuations = 0;
  for (size_t offset = 0; offset + kPacketSize <= stream.size(); offset += kPacketSize) {
    const ByteSpan packet = stream.subspan(offset, kPacketSize);
    const bool continues = ((packet[1] & 0x1F) << 8 | packet[2]) == pid && !(packet[1] & 0x40) && !(packet[3] & 0x20);
    // The count moves for matching packets alone: a period of 3 drops the third, the sixth and so
    // on.
    if (!continues || ++continuations % period != 0) kept.insert(kept.end(), packet.begin(), packet.end());
  }
  return kept;
}

Bytes WithJunkBetweenRuns(ByteSpan stream, uint32_t seed, bool syncs, size_t shortest, size_t longest) {
  std::mt19937 random(seed);
  const auto between = [&](size_t low, size_t high) { return low + random() % (high - low + 1); };
  Bytes junked;
  for (size_t offset = 0; offset < stream.size();) {
    const size_t run = std::min(between(shortest, longest) * kPacketSize, stream.size() - offset);
    Append(junked, stream.subspan(offset, run));
    offset += run;
    // The planted sync bytes sit at 0 and 188, which takes at least 189 bytes.
    Bytes junk = RandomBytes(between(syncs ? kPacketSize + 1 : 1, 400), static_cast<uint32_t>(random()));
    // This has to precede the planting, which it would otherwise erase.
    std::ranges::replace(junk, kSyncByte, uint8_t{0});
    if (syncs) junk[0] = junk[kPacketSize] = kSyncByte;
    Append(junked, junk);
  }
  return junked;
}

}  // namespace test
