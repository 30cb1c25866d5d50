/*
 * Splits pushed bytes into transport packets for a listener. Push and Finish pass bytes to
 * Consume, which searches for sync when there is none and then reports packet after packet; Hold
 * keeps the unread tail for the next call. While bytes are consumed, position_ moves only through
 * Advance, so it counts skipped bytes as well as packets.
 */
#include "bitstream/readers/ts/packet_framer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace bitstream::stream_reader::ts {
namespace {

/// Before each packet of 192 bytes.
constexpr size_t kTimeStampSize = 4;

}  // namespace

void PacketFramer::Push(std::span<const uint8_t> chunk) {
  if (chunk.empty()) return;
  if (held_ > 0) {
    // A window of new bytes settles all the held ones, so the rest of the chunk can be read where it is.
    const size_t joined = std::min(chunk.size(), kWindow);
    // held_ is below kWindow and joined is at most kWindow, so the buffer of twice that size is
    // enough.
    std::memcpy(buffer_.data() + held_, chunk.data(), joined);
    const auto left = Consume({buffer_.data(), std::exchange(held_, 0) + joined}, false);
    if (joined == chunk.size()) return Hold(left);
    // The leftover lies wholly in the new bytes. With 100 held and 2000 pushed, 812 are joined; if
    // 150 of the 912 are left, reading goes on at byte 662 of the chunk.
    chunk = chunk.subspan(joined - left.size());
  }
  Hold(Consume(chunk, false));
}

void PacketFramer::Finish() { Hold(Consume({buffer_.data(), std::exchange(held_, 0)}, true)); }

// The dropped bytes still count in the position. Sync and layout stay, so a synced framer takes
// the next push to start at a packet.
void PacketFramer::DropHeldBytes() { position_ += std::exchange(held_, 0); }

std::span<const uint8_t> PacketFramer::Consume(std::span<const uint8_t> bytes, bool at_end) {
  while ((synced_ || FindSync(bytes, at_end)) && bytes.size() >= layout_.size) {
    // A failed packet is not consumed, so the next search begins at its first byte.
    synced_ = listener_.OnPacket(bytes.subspan(layout_.prefix, kTransportPacketSize));
    if (synced_) {
      Advance(bytes, layout_.size);
    } else {
      listener_.OnSyncLost();
    }
  }
  return bytes;
}

bool PacketFramer::FindSync(std::span<const uint8_t>& bytes, bool at_end) {
  static constexpr Layout kLayouts[] = {{kTransportPacketSize, 0}, {192, kTimeStampSize}, {204, 0}, {208, 0}};
  // 812 bytes fit four packets of any layout; at the end 752 are enough to try the shortest.
  const size_t needed = at_end ? kProbePackets * kTransportPacketSize : kWindow;
  size_t offset = 0;
  for (; offset + needed <= bytes.size(); ++offset) {
    // A cheap test first: the sync byte stands at the offset itself or, with a time stamp in
    // front, 4 bytes later.
    if (bytes[offset] != kSyncByte && bytes[offset + kTimeStampSize] != kSyncByte) continue;
    for (const Layout layout : kLayouts) {
      if (!Probe(bytes.subspan(offset), layout)) continue;
      Advance(bytes, offset);
      layout_ = layout;
      synced_ = true;
      listener_.OnSyncFound();
      return true;
    }
  }
  // These offsets failed with every layout. Of 1000 bytes without sync, offsets 0 to 188 are
  // tried, 189 bytes go and 811 stay.
  Advance(bytes, offset);
  return false;
}

bool PacketFramer::Probe(std::span<const uint8_t> bytes, Layout layout) {
  const auto start = [layout](size_t index) { return layout.prefix + index * layout.size; };
  // What follows the fourth packet's 188 bytes is not needed: the layout of 204 takes 3 * 204 +
  // 188 = 800 bytes.
  if (start(kProbePackets - 1) + kTransportPacketSize > bytes.size()) return false;
  // The sync bytes first: a packet that fails to read is logged, and most candidates are none.
  for (size_t index = 0; index < kProbePackets; ++index) {
    if (bytes[start(index)] != kSyncByte) return false;
  }
  TransportPacket packet;
  for (size_t index = 0; index < kProbePackets; ++index) {
    BitstreamContext context = ReadContext(bytes.subspan(start(index), kTransportPacketSize));
    if (packet.Read(context) != kOk) return false;
  }
  return true;
}

void PacketFramer::Advance(std::span<const uint8_t>& bytes, size_t count) {
  bytes = bytes.subspan(count);
  position_ += count;
}

void PacketFramer::Hold(std::span<const uint8_t> bytes) {
  // The tail may lie in buffer_ itself and overlap its new place, which memcpy does not allow.
  std::memmove(buffer_.data(), bytes.data(), bytes.size());
  held_ = bytes.size();
}

}  // namespace bitstream::stream_reader::ts
