#include "support/damage.h"

#include <algorithm>
#include <random>

namespace test {

// Only the engine's raw output is used: the distributions of the standard library differ between its makers.
std::vector<Hit> DamagePackets(Bytes& stream, const Damage& damage) {
  std::mt19937 random(damage.seed);
  const size_t packets = stream.size() / damage.packet_size;
  const size_t packet_bits = damage.packet_size * 8;
  std::vector<Hit> hits;
  for (size_t first = 0; first < packets; first += damage.period) {
    const size_t offset = (first + random() % std::min(damage.period, packets - first)) * damage.packet_size;
    const int bits = 1 + static_cast<int>(random() % 3);
    size_t flipped[3] = {};
    for (int i = 0; i < bits; ++i) {
      do {
        flipped[i] = random() % packet_bits;
      } while (std::find(flipped, flipped + i, flipped[i]) != flipped + i);
      stream[offset + flipped[i] / 8] ^= static_cast<uint8_t>(0x80 >> flipped[i] % 8);
    }
    hits.push_back({offset, bits});
  }
  return hits;
}

}  // namespace test
