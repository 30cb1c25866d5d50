// Finds the sync and the packet size in a stream of bytes, and cuts it into transport packets.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "bitstream/mpeg2s/packets/transport_packet.h"

namespace bitstream::stream_reader::ts {

/// What it reports does not depend on how the input is cut. Packets are read in place, but for the few around the
/// joint of two chunks.
class PacketFramer {
 public:
  class Listener {
   public:
    virtual void OnSyncFound() = 0;
    /// The 188 bytes, without what the longer packets add. False if they do not read.
    virtual bool OnPacket(std::span<const uint8_t> packet) = 0;
    /// The search starts again at the packet that failed.
    virtual void OnSyncLost() = 0;

   protected:
    ~Listener() = default;
  };

  explicit PacketFramer(Listener& listener) : listener_(listener) {}

  void Push(std::span<const uint8_t> chunk);
  /// The end of the input: searches the bytes that were too few for the longest packets.
  void Finish();
  void DropHeldBytes();

  /// Of the first byte not yet consumed: while the listener is called, the packet's first.
  uint64_t position() const { return position_; }
  /// 0 before the first sync.
  size_t packet_size() const { return layout_.size; }

 private:
  struct Layout {
    size_t size = 0;
    size_t prefix = 0;
  };

  /// Sync takes this many good packets in a row.
  static constexpr size_t kProbePackets = 4;
  /// What it takes to try every layout at one offset.
  static constexpr size_t kWindow = (kProbePackets - 1) * 208 + kTransportPacketSize;

  /// Returns what is left, which is less than `kWindow` bytes.
  std::span<const uint8_t> Consume(std::span<const uint8_t> bytes, bool at_end);
  bool FindSync(std::span<const uint8_t>& bytes, bool at_end);
  static bool Probe(std::span<const uint8_t> bytes, Layout layout);
  void Advance(std::span<const uint8_t>& bytes, size_t count);
  void Hold(std::span<const uint8_t> bytes);

  Listener& listener_;
  std::array<uint8_t, 2 * kWindow> buffer_{};
  size_t held_ = 0;
  uint64_t position_ = 0;
  Layout layout_;
  bool synced_ = false;
};

}  // namespace bitstream::stream_reader::ts
