// SMPTE ST 302M access units and AES3 channel-status blocks, packed bit by bit as the wire has them and apart from
// the code under test.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "bitstream/aes3/channel_status.h"
#include "support/bytes.h"

namespace test {

using Block = bitstream::AES3ChannelStatus::Block;
/// Indexed [channel][frame], each sample in its low bits.
using Channels = std::vector<std::vector<uint32_t>>;
/// The V, U, C and F bits that go with a sample of a channel, V the least significant.
using SideBits = std::function<uint8_t(size_t frame, size_t channel)>;

inline constexpr uint8_t kC = 0x4;
inline constexpr uint8_t kF = 0x8;

/// Random samples of `bits` bits.
inline Channels Noise(size_t channels, size_t frames, unsigned bits, uint32_t seed = 1) {
  const Bytes noise = RandomBytes(channels * frames * 4, seed);
  Channels samples(channels, std::vector<uint32_t>(frames));
  for (size_t i = 0; i < channels * frames; ++i) {
    const uint32_t word =
        noise[4 * i] | noise[4 * i + 1] << 8 | noise[4 * i + 2] << 16 | uint32_t{noise[4 * i + 3]} << 24;
    samples[i % channels][i / channels] = word & ((1u << bits) - 1);
  }
  return samples;
}

/// An access unit whose frames count from `first_frame` for `side`, and with `tail` after the last. Each byte is
/// sent least significant bit first, so that, taken most significant bit first, every field stands backwards.
inline Bytes AccessUnit(unsigned bits, const Channels& channels, const SideBits& side = {}, size_t first_frame = 0,
                        ByteSpan tail = {}) {
  BitPacker frames;
  const auto backwards = [&](unsigned width, uint32_t value) {
    for (unsigned bit = 0; bit < width; ++bit) frames.Bits(1, value >> bit & 1);
  };
  for (size_t frame = 0; frame < channels.at(0).size(); ++frame) {
    for (size_t channel = 0; channel < channels.size(); ++channel) {
      backwards(bits, channels[channel][frame]);
      backwards(4, side ? side(first_frame + frame, channel) : 0);
    }
  }
  Bytes payload = frames.bytes();
  Append(payload, tail);
  const Bytes header = BitPacker()
                           .Bits(16, payload.size())
                           .Bits(2, channels.size() / 2 - 1)
                           .Bits(8, 0)
                           .Bits(2, (bits - 16) / 4)
                           .Bits(4, 0)
                           .bytes();
  return Join({header, payload});
}

/// The C bits of one block for each channel, again and again from frame `start` on, with the F bit at the start of
/// each block on the first channel of each pair.
inline SideBits CarryBlocks(std::vector<Block> blocks, size_t start = 0) {
  return [blocks = std::move(blocks), start](size_t frame, size_t channel) -> uint8_t {
    if (frame < start) return 0;
    const size_t bit = (frame - start) % 192;
    const uint8_t c = blocks.at(channel)[bit / 8] >> (7 - bit % 8) & 1 ? kC : 0;
    return c | (bit == 0 && channel % 2 == 0 ? kF : 0);
  };
}

/// A professional block, held in arrival order, with the given bytes and its CRCC.
inline Block Professional(std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
  Block block{0x80};
  for (const auto& [index, value] : bytes) block[index] = value;
  block[23] = bitstream::crc8_aes3(block);
  return block;
}

}  // namespace test
