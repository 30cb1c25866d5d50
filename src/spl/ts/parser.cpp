#include "spl/ts/parser.h"

#include <algorithm>

namespace SPL_TS {

void TSTransportStreamParserConsumer::Reset() {
  BaseParserConsumer::Reset();
  packet_.header.Reset();
}

// The candidate lies inside the previous packet, whose next two successors are where they belong.
bool TSTransportStreamParserConsumer::IsFalseSync(uint64_t position, const uint8_t* candidate,
                                                  uint32_t available) const {
  const uint32_t stride = GetPacketSize();
  if (position <= last_position_ || position - last_position_ > stride) return false;
  const uint64_t next = stride - (position - last_position_);
  return next + stride < available && candidate[next] == kSyncByte && candidate[next + stride] == kSyncByte;
}

// One sync byte among 17 places is too often chance, so a packet that was not due must show its stride twice.
// A packet that is due keeps the stride when none follows it: the damage behind it is no reason to lose it.
bool TSTransportStreamParserConsumer::AdoptStride(uint64_t position, const uint8_t* packet, uint32_t available) {
  const bool due = last_position_ != SPL::kNoPosition && position - last_position_ == GetPacketSize();
  for (uint32_t stride = kPacketSize; stride <= kMaxPacketStride && stride < available; ++stride) {
    if (packet[stride] != kSyncByte) continue;
    if (!due && 2 * stride < available && packet[2 * stride] != kSyncByte) continue;
    SetPacketSize(static_cast<uint8_t>(stride));
    return true;
  }
  return due;
}

void TSTransportStreamParser::Reset() {
  BaseParserSimple::Reset();
  trailer_ = 0;
  stride_end_ = 0;
  packet_due_ = true;
  final_ = false;
}

const uint8_t* TSTransportStreamParser::Search() {
  const uint32_t passed = std::min(trailer_, static_cast<uint32_t>(GetBytesLeft()));
  trailer_ -= passed;
  SetPosition(GetPosition() + passed);

  const auto left = static_cast<uint32_t>(GetBytesLeft());
  if (left < kPacketSize) return nullptr;
  const uint8_t* const first = BufferEnd() - left;
  const uint8_t* const last = BufferEnd() - kPacketSize + 1;
  const uint8_t* const candidate = std::find(first, last, kSyncByte);
  const auto junk = static_cast<uint32_t>(candidate - first);
  SetPosition(GetPosition() + junk);
  if (junk != 0) packet_due_ = false;
  return candidate != last && CanBeJudged(candidate, left - junk) ? Offer(candidate) : nullptr;
}

// At the end of the input, a packet that is due has no successor left to vouch for it but the damaged one.
bool TSTransportStreamParser::CanBeJudged(const uint8_t* candidate, uint32_t available) const {
  if (available > 2 * kMaxPacketStride || (final_ && packet_due_)) return true;
  return available > packet_size_ ? IsHeaderAt(candidate + packet_size_) : packet_due_;
}

}  // namespace SPL_TS
