// The payloads of a PID whose stream is still being probed, kept so that the stream can be given them once it exists.
#pragma once

#include <cstdint>
#include <vector>

namespace DMX::STREAMS {

/// From a packet that starts a PES packet on, each payload as it came. Bounded: one that does not fit drops them all,
/// and keeping starts again with the next PES packet.
class PayloadHistory {
 public:
  struct Payload {
    uint64_t position;
    const uint8_t* data;
    uint32_t size;
    bool starts_packet;
    bool discontinuity;
  };

  /// About as much as the probe buffer ever holds.
  static constexpr size_t kMostBytes = 2 * 1024 * 1024;

  void Add(const Payload& payload) {
    if (pieces_.empty() && !payload.starts_packet) return;
    if (bytes_.size() + payload.size > kMostBytes) {
      Clear();
      if (!payload.starts_packet) return;
    }
    pieces_.push_back({payload.position, bytes_.size(), payload.size, payload.starts_packet, payload.discontinuity});
    bytes_.insert(bytes_.end(), payload.data, payload.data + payload.size);
  }

  /// Calls `take` with each payload in turn; the data last until `Free`.
  template <class Take>
  void ForEach(Take&& take) const {
    for (const Piece& piece : pieces_) {
      take(Payload{piece.position, bytes_.data() + piece.offset, piece.size, piece.starts_packet, piece.discontinuity});
    }
  }

  bool IsEmpty() const { return pieces_.empty(); }
  /// Keeps the memory for more.
  void Clear() {
    pieces_.clear();
    bytes_.clear();
  }
  void Free() {
    pieces_ = {};
    bytes_ = {};
  }

 private:
  struct Piece {
    uint64_t position;
    size_t offset;  // in `bytes_`
    uint32_t size;
    bool starts_packet;
    bool discontinuity;
  };

  std::vector<Piece> pieces_;
  std::vector<uint8_t> bytes_;
};

}  // namespace DMX::STREAMS
