#include "spl/ts/parser.h"

#include <algorithm>

namespace SPL_TS {

void TSTransportStreamParserConsumer::Reset() {
  BaseParserConsumer::Reset();
  packet_.header.Reset();
}

namespace {

/// How many sync bytes follow each other a stride apart from `first` on, as far as `available` and the depth reach.
uint32_t SyncRun(const uint8_t* bytes, uint64_t first, uint32_t stride, uint32_t available) {
  uint32_t run = 0;
  for (uint64_t at = first; run < kSyncDepth && at < available && bytes[at] == kSyncByte; at += stride) ++run;
  return run;
}

}  // namespace

// The candidate lies inside the previous packet or the one behind it, whose sync byte may be lost, and the next two
// packets are in step with the previous one. Two 0x47 bytes a stride apart are one chance in 65,536 of a payload, and
// junk that moves the packets off their stride leaves the old one no more than that: the candidate is a packet where
// its own successors go on in step with it for longer.
bool TSTransportStreamParserConsumer::IsFalseSync(uint64_t position, const uint8_t* candidate,
                                                  uint32_t available) const {
  const uint32_t stride = GetPacketSize();
  if (position <= last_position_ || position - last_position_ >= 2 * stride) return false;
  const uint64_t out_of_step = (position - last_position_) % stride;
  if (out_of_step == 0) return false;
  const uint32_t in_step = SyncRun(candidate, stride - out_of_step, stride, available);
  return in_step >= 2 && in_step >= SyncRun(candidate, stride, stride, available);
}

// One sync byte among 17 places is too often chance, so a new stride must show itself twice. A packet a whole number
// of strides behind the last one keeps the stride where the packet two strides on is there: a bit error in a sync
// byte costs that packet alone. A packet that is due keeps it too where nothing confirms another stride.
bool TSTransportStreamParserConsumer::AdoptStride(uint64_t position, const uint8_t* packet, uint32_t available) {
  const uint32_t known = GetPacketSize();
  const bool found = last_position_ != SPL::kNoPosition && position > last_position_;
  const bool due = found && position - last_position_ == known;
  const bool in_step = found && (position - last_position_) % known == 0;
  if (in_step && 2 * known < available && packet[2 * known] == kSyncByte) return true;
  for (uint32_t stride = kPacketSize; stride <= kMaxPacketStride && stride < available; ++stride) {
    if (packet[stride] != kSyncByte) continue;
    const bool seen = 2 * stride < available;
    if (seen ? packet[2 * stride] != kSyncByte : due) continue;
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

// At the end of the input, a packet that is due has no successor left to vouch for it but the damaged one. Before
// it, one that is not due waits until the consumer can see whether the packets go on in step with the last one, and
// where they may, whether they go on in step with it for longer.
bool TSTransportStreamParser::CanBeJudged(const uint8_t* candidate, uint32_t available) const {
  if (final_ && packet_due_) return true;
  if (available > 2 * kMaxPacketStride) {
    return packet_due_ || final_ || available > kSyncDepth * kMaxPacketStride || !NeedsDeeperLook(candidate);
  }
  if (!packet_due_ && !final_) return false;
  return available > packet_size_ ? IsHeaderAt(candidate + packet_size_) : packet_due_;
}

// The packets in step with the last one would have their sync bytes in the candidate's packet and the next at one
// place. Only where the candidate's own next two packets are there too does the consumer weigh the two strides deeper.
bool TSTransportStreamParser::NeedsDeeperLook(const uint8_t* candidate) const {
  if (!IsHeaderAt(candidate + packet_size_) || !IsHeaderAt(candidate + 2 * packet_size_)) return false;
  const uint8_t* const end = candidate + packet_size_;
  for (const uint8_t* p = std::find(candidate + 1, end, kSyncByte); p != end; p = std::find(p + 1, end, kSyncByte)) {
    if (p[packet_size_] == kSyncByte) return true;
  }
  return false;
}

}  // namespace SPL_TS
