// The payloads of a PID whose stream is still being probed, kept so that the stream can be given them once it exists.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "spl/detect/detect_private_ps.h"
#include "spl/frame/start_code_parser.h"

namespace DMX::STREAMS {

/// From a packet that starts a PES packet on, each payload as it came, and no more of them than the probe still
/// looks at: the first payload kept is always that of the PES packet which holds the probe's first unread byte, so
/// that the stream, once it exists, begins with the data that its probe has accepted. A payload_unit_start_indicator
/// that a bit error set on a packet which only continues a PES packet is no place to begin at: only a payload that
/// opens with a packet start code prefix is taken for a PES packet's start.
class PayloadHistory {
 public:
  struct Payload {
    uint64_t position;
    const uint8_t* data;
    uint32_t size;
    bool starts_packet;
    bool discontinuity;
  };

  /// Payload and bookkeeping together. The probe holds a part of what is kept here, so it never has to empty its
  /// buffer before the history is full.
  static constexpr size_t kMostBytes = SPL::kLargestProbeBuffer;

  /// What `Add` would allocate for `payload`: the new blocks of the vectors that it would move, which the old ones
  /// outlive until their contents have moved.
  size_t GetGrowthFor(const Payload& payload) const {
    if (pieces_.empty() && !Begins(payload)) return 0;
    return GrownCapacity(pieces_, 1) * sizeof(Piece) + GrownCapacity(bytes_, payload.size);
  }

  /// `probed`: the bytes that the probe had been given before this payload. False, and nothing kept, if it does not
  /// fit.
  bool Add(const Payload& payload, uint64_t probed) {
    const bool begins = Begins(payload);
    if (pieces_.empty() && !begins) return true;
    if (GetKeptBytes() + payload.size + sizeof(Piece) > kMostBytes) return false;
    if (begins && !pieces_.empty() && second_packet_ == 0) second_packet_ = pieces_.size();
    Reserve(pieces_, 1);
    Reserve(bytes_, payload.size);
    pieces_.push_back(
        {payload.position, bytes_.size(), probed, payload.size, payload.starts_packet, begins, payload.discontinuity});
    bytes_.insert(bytes_.end(), payload.data, payload.data + payload.size);
    return true;
  }

  /// The probe has let go of its first `released` bytes: the PES packets that lie wholly before them go.
  void DropProbed(uint64_t released) {
    size_t first = 0;  // of the packets that stay
    for (size_t next = second_packet_; next != 0 && pieces_[next].probed <= released;) {
      first = next;
      next = FindPacketStart(next + 1);
    }
    if (first == 0) return;
    const size_t offset = pieces_[first].offset;
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<ptrdiff_t>(offset));
    pieces_.erase(pieces_.begin(), pieces_.begin() + static_cast<ptrdiff_t>(first));
    for (Piece& piece : pieces_) piece.offset -= offset;
    second_packet_ = FindPacketStart(1);
  }

  /// Calls `take` with each payload in turn; the data last until `Free`.
  template <class Take>
  void ForEach(Take&& take) const {
    for (const Piece& piece : pieces_) {
      take(Payload{piece.position, bytes_.data() + piece.offset, piece.size, piece.starts_packet, piece.discontinuity});
    }
  }

  /// The memory taken, used or not.
  size_t GetHeldBytes() const { return bytes_.capacity() + pieces_.capacity() * sizeof(Piece); }
  /// Gives the memory back: an assignment of `{}` would only empty the vectors and keep their capacity.
  void Free() { *this = PayloadHistory(); }

 private:
  struct Piece {
    uint64_t position;
    size_t offset;    // in `bytes_`
    uint64_t probed;  // see `Add`
    uint32_t size;
    bool starts_packet;
    bool begins_packet;  // starts a PES packet that a stream can begin with
    bool discontinuity;
  };

  /// Whether the payload starts a PES packet that a stream can begin with. The start code prefix of a PES header
  /// survives a bit error in its stream_id. A payload too short to hold it may begin a header that the PID's next
  /// packet completes.
  static bool Begins(const Payload& payload) {
    return payload.starts_packet && (payload.size < SPL::kStartCodePrefixSize || SPL::IsStartCodePrefix(payload.data));
  }

  size_t GetKeptBytes() const { return bytes_.size() + pieces_.size() * sizeof(Piece); }

  /// The capacity that `items` moves to for `more` items, growing by doubling but never beyond what the history may
  /// keep; 0 where they fit.
  template <class T>
  static size_t GrownCapacity(const std::vector<T>& items, size_t more) {
    constexpr size_t kFirstBytes = 4 * 1024;
    if (items.size() + more <= items.capacity()) return 0;
    const size_t wanted = std::max({items.size() + more, 2 * items.capacity(), kFirstBytes / sizeof(T)});
    return std::min(wanted, std::max(items.size() + more, kMostBytes / sizeof(T)));
  }

  template <class T>
  static void Reserve(std::vector<T>& items, size_t more) {
    if (const size_t capacity = GrownCapacity(items, more)) items.reserve(capacity);
  }

  /// From `from` on; 0 if there is none.
  size_t FindPacketStart(size_t from) const {
    const auto start = std::find_if(pieces_.begin() + static_cast<ptrdiff_t>(std::min(from, pieces_.size())),
                                    pieces_.end(), [](const Piece& piece) { return piece.begins_packet; });
    return start == pieces_.end() ? 0 : static_cast<size_t>(start - pieces_.begin());
  }

  std::vector<Piece> pieces_;
  std::vector<uint8_t> bytes_;
  size_t second_packet_ = 0;  // the index of the second PES packet's first payload; 0 while there is none
};

}  // namespace DMX::STREAMS
