// What the transport stream fuzzers share: the parser behind a caller's buffer, and sections made to pass their CRC.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/big_endian.h"
#include "platform/crc32.h"
#include "spl/frame/processor.h"
#include "spl/ts/parser.h"
#include "spl/ts/transport_stream.h"

namespace fuzz {

/// `bytes` with section_length set to fit them and a CRC_32 behind them.
inline std::vector<uint8_t> Sealed(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> section(bytes.begin(), bytes.end());
  const size_t size = std::clamp<size_t>(section.size(), 3, 4092);
  section.resize(size + 4);
  platform::StoreBe16(&section[1], static_cast<uint16_t>((section[1] & 0xF0) << 8 | (size + 1)));
  platform::StoreBe32(&section[size], platform::Crc32Mpeg2({section.data(), size}));
  return section;
}

template <class Stream = SPL_TS::TSTransportStream>
class TransportInput {
 public:
  void Push(std::span<const uint8_t> bytes) {
    std::vector<uint8_t> input(kept_.size() + bytes.size());
    std::ranges::copy(bytes, std::ranges::copy(kept_, input.begin()).out);
    processor_.Process(position_, input.data(), static_cast<int32_t>(input.size()), false, false);
    position_ += processor_.GetOffset();
    kept_.assign(input.begin() + processor_.GetOffset(), input.end());
    // The caller's buffer must drain: the parser holds back no more than it weighs a sync byte by.
    if (kept_.size() > bytes.size() + (SPL_TS::kSyncDepth + 1) * SPL_TS::kMaxPacketStride) std::abort();
  }

  /// Packs `payload` into as many packets as it needs.
  void PushUnit(uint16_t pid, bool unit_start, std::span<const uint8_t> payload) {
    for (; !payload.empty(); unit_start = false) {
      std::vector<uint8_t> packet(SPL_TS::kPacketSize, 0xFF);
      packet[0] = SPL_TS::kSyncByte;
      platform::StoreBe16(&packet[1], static_cast<uint16_t>(unit_start << 14 | pid));
      packet[3] = 0x10 | (counter_++ & 0x0F);
      const auto piece = payload.first(std::min<size_t>(payload.size(), SPL_TS::kPacketSize - 4));
      std::ranges::copy(piece, packet.begin() + 4);
      payload = payload.subspan(piece.size());
      Push(packet);
    }
  }

  void PushSection(uint16_t pid, std::span<const uint8_t> unsealed) {
    std::vector<uint8_t> payload = Sealed(unsealed);
    payload.insert(payload.begin(), 0);
    PushUnit(pid, true, payload);
  }

  Stream& stream() { return processor_.GetStream(); }

 private:
  SPL::ParserProcessor<SPL_TS::TSTransportStreamParser, SPL_TS::TSTransportStreamParserConsumer, Stream> processor_;
  uint64_t position_ = 0;
  std::vector<uint8_t> kept_;
  uint8_t counter_ = 0;
};

}  // namespace fuzz
