/*
 * Gathers the bytes of an ST 302 access unit, separates its samples by channel, and assembles
 * channel-status blocks from the C bits. PutData appends, and calls Decode once the size in the
 * header is reached; NextUnit belongs between two units, and Reset where the stream breaks. A
 * block takes 192 frames and may span units, so each pair carries its assembly state over. The
 * handler is called in the middle of Decode, which stops if the buffer is empty afterwards.
 */
#include "bitstream/aes3/st302_access_unit.h"

#include "bitstream/common/log_sources.h"
#include "bitstream/common/pass.h"
#include "logging/log.h"

namespace bitstream {
namespace {

// The bits that follow each sample, V the least significant.
constexpr uint8_t kChannelStatusBit = 0x4;
constexpr uint8_t kBlockStartBit = 0x8;

}  // namespace

void ST302DataHeader::Syntax(Pass& s) {
  s.LogAs(log_sources::kAes3Headers);
  s.Bits(16, FIELD(audio_packet_size));
  s.Require(audio_packet_size > 0, "audio_packet_size(%u) > 0(%u)", unsigned{audio_packet_size}, 0u);
  s.Bits(2, FIELD(number_channels));
  s.Bits(8, FIELD(channel_identification));
  s.Bits(2, FIELD(bits_per_sample));
  s.RequireLt(FIELD(bits_per_sample), "reserved", kReservedBitsPerSample);
  uint8_t alignment_bits = 0;
  s.Bits(4, FIELD(alignment_bits));
  if (!s.filling() || !s.ok()) return;
  // Codes 0 and 0 give 2 channels of 16 bits and (16 + 4) * 2 / 8 = 5 bytes a frame; 3 and 2 give
  // 8 channels of 24 bits and 28 bytes. As channels come in pairs, the division leaves no
  // remainder.
  channel_count = number_channels * 2u + 2;
  sample_bits = bits_per_sample * 4u + 16;
  frame_bytes = (sample_bits + 4) * channel_count / 8;
}

Result ST302AccessUnit::PutData(const ParserUnit& unit) {
  const std::span<const uint8_t> bytes = unit.bytes();
  // Compared with the room left, before anything is appended, so the buffer never exceeds kMaxSize
  // and a refused unit leaves it unchanged.
  if (bytes.size() > kMaxSize - buffer_.size()) {
    QLOG_AT(logging::kError, 0, "", log_sources::kAes3Headers, "PutData", "ST302 AU buffer overflow: %zd > %zd",
            buffer_.size() + bytes.size(), kMaxSize);
    return kBadData;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  if (!has_header_ && buffer_.size() >= ST302DataHeader::kSize) {
    BitstreamContext context = ReadContext(std::span(buffer_).first(ST302DataHeader::kSize));
    if (const Result result = header_.Read(context)) return result;
    has_header_ = true;
  }
  return IsComplete() ? Decode() : kOk;
}

bool ST302AccessUnit::IsComplete() const {
  return has_header_ && buffer_.size() >= size_t{header_.audio_packet_size} + ST302DataHeader::kSize;
}

void ST302AccessUnit::Reset() {
  buffer_.clear();
  has_header_ = false;
  // Collecting starts again at the next block start. The status records keep their fields and
  // previous blocks.
  for (ChannelPair& pair : pairs_) pair.assembly = pair.at_start = {};
}

void ST302AccessUnit::NextUnit() {
  if (!buffer_.empty()) {
    const bool whole = IsComplete();
    // After an incomplete unit the number of lost frames is unknown, so a half-built block could
    // not be continued at the right bit. An empty buffer skips this, and a repeated call changes
    // nothing.
    for (ChannelPair& pair : pairs_) pair.at_start = whole ? pair.assembly : Assembly{};
  }
  buffer_.clear();
  has_header_ = false;
}

Result ST302AccessUnit::Decode() {
  for (std::vector<uint32_t>& channel : samples_) channel.clear();
  if (!has_header_) return kOk;
  if (buffer_.size() > size_t{header_.audio_packet_size} + ST302DataHeader::kSize) {
    QLOG_AT(logging::kError, 0, "", log_sources::kAes3Headers, "Decode", "Incorrect audio_packet_size: %zd > %d",
            buffer_.size(), int{header_.audio_packet_size});
    return kBadData;
  }

  const size_t pair_count = header_.channel_count / 2;
  // A pair takes 5, 6 or 7 bytes for samples of 16, 20 or 24 bits, so it fits into the 64-bit
  // `run`.
  const size_t pair_bytes = header_.frame_bytes / pair_count;
  const size_t frames = (buffer_.size() - ST302DataHeader::kSize) / header_.frame_bytes;
  samples_.resize(header_.channel_count);
  for (std::vector<uint32_t>& channel : samples_) channel.resize(frames);
  // Starting from the saved state makes a second decoding of the same unit place its C bits alike.
  for (ChannelPair& pair : pairs_) pair.assembly = pair.at_start;

  // Each byte is sent least significant bit first. Reversed, a pair's bytes hold one little-endian run of bits:
  // the first sample, its V, U, C and F bits, the second sample and its four bits.
  const unsigned bits = header_.sample_bits;
  const uint64_t sample_mask = (uint64_t{1} << bits) - 1;
  const uint8_t* next = buffer_.data() + ST302DataHeader::kSize;
  for (size_t frame = 0; frame < frames; ++frame) {
    for (size_t pair = 0; pair < pair_count; ++pair) {
      uint64_t run = 0;
      for (size_t byte = 0; byte < pair_bytes; ++byte) run |= uint64_t{kReversedBitOrder[next[byte]]} << 8 * byte;
      next += pair_bytes;
      // With 16 bits, the samples lie at bits 0 and 20 of the run and their flag groups at 16 and
      // 36. Samples are not sign-extended: -1 comes out as 0xFFFF.
      samples_[2 * pair][frame] = static_cast<uint32_t>(run & sample_mask);
      samples_[2 * pair + 1][frame] = static_cast<uint32_t>(run >> (bits + 4) & sample_mask);
      const auto first_bits = static_cast<uint8_t>(run >> bits & 0xF);
      const auto second_bits = static_cast<uint8_t>(run >> (2 * bits + 4) & 0xF);
      // False means that the handler emptied the buffer that `next` points into, so nothing more
      // may be read from it.
      if (!CollectChannelStatus(pair, first_bits, second_bits)) {
        for (std::vector<uint32_t>& channel : samples_) channel.clear();
        return kOk;
      }
    }
  }
  return kOk;
}

bool ST302AccessUnit::CollectChannelStatus(size_t index, uint8_t first_bits, uint8_t second_bits) {
  ChannelPair& pair = pairs_[index];
  Assembly& assembly = pair.assembly;
  if (first_bits & kBlockStartBit) assembly = {.collecting = true};  // The second channel's F bit is not looked at.
  const uint32_t bit = assembly.bit_index;
  assembly.bit_index = (bit + 1) % AES3ChannelStatus::kBlockBits;
  if (!assembly.collecting) return true;

  // Bit 10, for example, is mask 0x20 of byte 1.
  const uint8_t mask = static_cast<uint8_t>(0x80 >> bit % 8);
  const uint8_t groups[] = {first_bits, second_bits};
  for (size_t channel = 0; channel < 2; ++channel) {
    uint8_t& byte = pair.status[channel].block[bit / 8];
    // Zeros have to be written as well, because the array still holds the block before.
    byte = groups[channel] & kChannelStatusBit ? byte | mask : byte & ~mask;
  }
  if (bit != AES3ChannelStatus::kBlockBits - 1) return true;
  return CompleteBlock(index, 0) && CompleteBlock(index, 1);
}

bool ST302AccessUnit::CompleteBlock(size_t pair, size_t channel) {
  AES3Professional& status = pairs_[pair].status[channel];
  // `has_previous` is needed because a first block of zeros would equal the initial
  // `previous_block` and be passed over.
  if (status.has_previous && status.block == status.previous_block) return true;
  status.previous_block = status.block;
  status.has_previous = true;
  BitstreamContext context = ReadContext(status.block);
  // A block that fails has been logged, and is not read again until it changes.
  if (status.Read(context) != kOk || !handler_) return true;
  handler_->OnChannelStatus(static_cast<int32_t>(pair), static_cast<int32_t>(channel));
  return !buffer_.empty();
}

}  // namespace bitstream
