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

  /// Payload and bookkeeping together, while the probe looks for where the stream begins. The probe holds a part of
  /// what is kept here, so it never has to empty its buffer before the history is full.
  static constexpr size_t kMostBytes = SPL::kLargestProbeBuffer;
  /// The same for a video stream whose probe has found the parameter sets that open a picture group and waits for
  /// the picture behind the first one, which is kept whole. No picture is larger than the decoder's buffer: 12 MB at
  /// level 4.2 of H.264's High profile (ISO/IEC 14496-10, A.3.1), 5.5 MB at HEVC's level 5.1 and 22 MB at its high
  /// tier (ISO/IEC 23008-2, A.4.1), 5.9 MB for MPEG-2 video at the high level of its 4:2:2 profile (ISO/IEC 13818-2,
  /// clause 8): the levels of HD and UHD broadcasts. With some 32 bytes of bookkeeping for each 184-byte payload, this
  /// holds 27 MB of payload.
  static constexpr size_t kMostBytesOfFirstPicture = 32 * 1024 * 1024;

  /// What `Add` would allocate for `payload`: the new blocks of the vectors that it would move, which the old ones
  /// outlive until their contents have moved. `most_bytes` as for `Add`.
  size_t GetGrowthFor(const Payload& payload, size_t most_bytes) const {
    if (pieces_.empty() && !Begins(payload)) return 0;
    return GrownCapacity(pieces_, 1, most_bytes) * sizeof(Piece) + GrownCapacity(bytes_, payload.size, most_bytes);
  }

  /// `probed`: the bytes that the probe had been given before this payload. False, and nothing kept, if the history
  /// would then hold more than `most_bytes`, payload and bookkeeping together.
  bool Add(const Payload& payload, uint64_t probed, size_t most_bytes) {
    const bool begins = Begins(payload);
    if (pieces_.empty() && !begins) return true;
    if (GetKeptBytes() + payload.size + sizeof(Piece) > most_bytes) return false;
    if (begins && !pieces_.empty() && second_packet_ == 0) second_packet_ = pieces_.size();
    Reserve(pieces_, 1, most_bytes);
    Reserve(bytes_, payload.size, most_bytes);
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

  /// The capacity that `items` moves to for `more` items, growing by doubling but never beyond the `most_bytes` that
  /// the history may keep; 0 where they fit.
  template <class T>
  static size_t GrownCapacity(const std::vector<T>& items, size_t more, size_t most_bytes) {
    constexpr size_t kFirstBytes = 4 * 1024;
    if (items.size() + more <= items.capacity()) return 0;
    const size_t wanted = std::max({items.size() + more, 2 * items.capacity(), kFirstBytes / sizeof(T)});
    return std::min(wanted, std::max(items.size() + more, most_bytes / sizeof(T)));
  }

  template <class T>
  static void Reserve(std::vector<T>& items, size_t more, size_t most_bytes) {
    if (const size_t capacity = GrownCapacity(items, more, most_bytes)) items.reserve(capacity);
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
