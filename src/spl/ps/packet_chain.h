// Walks from packet to packet, for the probes of the streams that have no pack headers.
#pragma once

#include <cstdint>

#include "spl/ps/start_codes.h"

namespace SPL_PS {

/// `Parse` reads a header from (header object, bytes, size).
template <class Hdr, bool (*Parse)(Hdr&, const uint8_t*, uint32_t)>
class PacketChain {
 public:
  PacketChain(const uint8_t* data, uint32_t size) { parser_.SetBuffer(data, size); }

  /// Moves to the next start code at which a header parses.
  bool Find() {
    while ((packet_ = parser_.FindNextHeader()) != nullptr) {
      if (ParseHere()) return true;
      ++misses_;
    }
    return false;
  }

  /// Moves to the packet behind this one, which must follow at once if this one states its length.
  bool Follow() {
    const auto size = static_cast<int32_t>(header_.GetPacketSize());
    if (size == 0) return Find();
    const uint8_t* const previous = packet_;
    parser_.Skip(size);
    packet_ = parser_.FindNextHeader();
    return packet_ && packet_ - previous == size && ParseHere();
  }

  const Hdr& GetHeader() const { return header_; }
  /// The start codes passed over so far because they begin no packet.
  uint32_t GetMisses() const { return misses_; }

 private:
  bool ParseHere() { return Parse(header_, packet_, static_cast<uint32_t>(parser_.GetBytesFromHeader())); }

  PSProgramStreamParser parser_;
  Hdr header_;
  const uint8_t* packet_ = nullptr;
  uint32_t misses_ = 0;
};

}  // namespace SPL_PS
