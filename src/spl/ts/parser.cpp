#include "spl/ts/parser.h"

#include <algorithm>

namespace SPL_TS {

void TSTransportStreamParserConsumer::Reset() {
  BaseParserConsumer::Reset();
  packet_.header.Reset();
  cut_successor_ = 0;
}

namespace {

/// How many sync bytes follow each other a stride apart from `first` on, as far as `available` and `depth` reach.
uint32_t SyncRun(const uint8_t* bytes, uint64_t first, uint32_t stride, uint32_t available,
                 uint32_t depth = kSyncDepth) {
  uint32_t run = 0;
  for (uint64_t at = first; run < depth && at < available && bytes[at] == kSyncByte; at += stride) ++run;
  return run;
}

/// How many of the next `kSyncDepth` places a stride apart from `first` on hold a sync byte, as far as `available`
/// reaches: those of packets whose sync bytes were lost count none, but do not end the count.
uint32_t SyncCount(const uint8_t* bytes, uint64_t first, uint32_t stride, uint32_t available) {
  uint32_t count = 0;
  for (uint64_t at = first, end = first + uint64_t{kSyncDepth} * stride; at < end && at < available; at += stride) {
    count += bytes[at] == kSyncByte;
  }
  return count;
}

/// Where a packet holds the low byte of its PID. That of a PID such as 0x147 is a 0x47 in every one of its packets, a
/// stride from the same byte of the next: a run that starts there tells nothing about a stride of its own.
constexpr uint32_t kPidLowByte = 2;

/// Whether the 0x47 bytes a stride on from `packet`'s PID byte, as far as they go, each follow the high bits of its
/// PID, as they do where the packets in step carry the same PID and lost their sync bytes. Behind a packet cut short
/// there, those bytes end the packets before them, and all match one chance in 32 each.
bool ArePidBytes(const uint8_t* packet, uint32_t stride, uint32_t available) {
  const uint8_t high = packet[1] & 0x1F;
  uint32_t matched = 0;
  for (uint64_t at = stride + kPidLowByte; matched < kSyncDepth && at < available && packet[at] == kSyncByte;
       at += stride, ++matched) {
    if ((packet[at - 1] & 0x1F) != high) return false;
  }
  return matched >= 2;
}

}  // namespace

// The candidate lies out of step behind the previous packet, whose successors may have lost their sync bytes, however
// many in a row, and at least two of the next four places in step with the previous packet hold one. Two 0x47 bytes
// a stride apart are one chance in 65,536 of a payload, and junk that moves the packets off their stride leaves the
// old one no more than that: the candidate is a packet where its own successors go on in step with it for longer than
// the old stride shows. Where the candidate is the PID byte of a packet in step with the previous one, its successors
// are those of the same PID, so the packets in step win where their sync bytes show.
bool TSTransportStreamParserConsumer::IsFalseSync(uint64_t position, const uint8_t* candidate,
                                                  uint32_t available) const {
  const uint32_t stride = GetPacketSize();
  if (position <= last_position_) return false;
  const uint64_t out_of_step = (position - last_position_) % stride;
  if (out_of_step == 0) return false;
  const uint32_t in_step = SyncCount(candidate, stride - out_of_step, stride, available);
  if (in_step < 2) return false;
  return out_of_step == kPidLowByte || in_step >= SyncRun(candidate, stride, stride, available);
}

// Bytes lost from within the packet let the next one start inside its stride, and the packets go on from there. A
// 0x47 there with another a stride on is chance in about one packet of 350, so the run must show a third: then it
// tells a packet cut short where it outlasts the run in step with this packet, its successor's sync byte counted as
// lost. A packet whose successor's sync byte a bit error spoilt stays whole, also where all packets hold a 0x47 at one
// place. A packet cut short to its PID byte is far rarer than lost sync bytes, so a successor there is no cut where the
// bytes before its own successors carry this packet's PID too, and a sync byte in step with this packet shows that
// its successors only lost theirs: a fill of zeros or 0xFF at the packets' ends carries the high bits of some PIDs.
uint32_t TSTransportStreamParserConsumer::FindCutSuccessor(const uint8_t* packet, uint32_t available) const {
  const uint32_t stride = GetPacketSize();
  const uint32_t in_step = 1 + SyncRun(packet, 2 * stride, stride, available, kSyncDepth - 1);
  const uint8_t* const end = packet + std::min(stride, available - stride);
  for (const uint8_t* p = std::find(packet + 1, end, kSyncByte); p != end; p = std::find(p + 1, end, kSyncByte)) {
    const auto offset = static_cast<uint32_t>(p - packet);
    if (offset == kPidLowByte && ArePidBytes(packet, stride, available) &&
        SyncCount(packet, stride, stride, available) != 0) {
      continue;
    }
    const uint32_t run = SyncRun(p, stride, stride, available - offset);
    if (run >= 2 && run > in_step) return offset;
  }
  return 0;
}

// One sync byte among 17 places is too often chance, so a new stride must show itself twice. A packet a whole number
// of strides behind the last one that is not cut short keeps the stride where the packet two strides on is there: a
// bit error in a sync byte costs that packet alone. Where the next few packets lost theirs, two 0x47 bytes of their
// payloads may lie a stride of another width apart, so that one gives way only to a stride whose sync bytes go on as
// far as the bytes or the depth reach, and outnumber its own. A packet that is due keeps it too where nothing
// confirms another stride.
bool TSTransportStreamParserConsumer::AdoptStride(uint64_t position, const uint8_t* packet, uint32_t available) {
  const uint32_t known = GetPacketSize();
  const bool found = last_position_ != SPL::kNoPosition && position > last_position_;
  const bool due = found && position - last_position_ == known;
  const bool in_step = found && (position - last_position_) % known == 0;
  if (in_step) {
    if (const uint32_t successor = FindCutSuccessor(packet, available); successor != 0) {
      cut_successor_ = position + successor;
      return false;
    }
    if (2 * known < available && packet[2 * known] == kSyncByte) return true;
  }
  const uint32_t kept = in_step ? SyncCount(packet, known, known, available) : 0;
  for (uint32_t stride = kPacketSize; stride <= kMaxPacketStride && stride < available; ++stride) {
    if (packet[stride] != kSyncByte) continue;
    const bool seen = 2 * stride < available;
    if (seen ? packet[2 * stride] != kSyncByte : due) continue;
    if (in_step) {
      const uint32_t run = SyncRun(packet, stride, stride, available);
      if (run <= kept || (run < kSyncDepth && (run + 1) * stride < available)) continue;
    }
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
// one that is due until it can see whether they go on from within it; where both may, whether they go on for longer.
bool TSTransportStreamParser::CanBeJudged(const uint8_t* candidate, uint32_t available) const {
  if (final_ && packet_due_) return true;
  if (available > 2 * kMaxPacketStride) {
    return final_ || available > kSyncDepth * kMaxPacketStride || !NeedsDeeperLook(candidate, available);
  }
  if (!packet_due_ && !final_) return false;
  return available > packet_size_ ? IsHeaderAt(candidate + packet_size_) : packet_due_;
}

// The packets in step with the last one go on behind the candidate where their sync bytes are out of step with it,
// though those of the first few may be lost; those behind a due packet that was cut short have theirs in its packet
// and the next at one place; and a new stride shows two sync bytes. Where the sync bytes of the packets in step are
// lost as far as the bytes reach, the consumer waits for the places where they would show again. The consumer looks
// deeper where the candidate could be taken for a packet, or give a new stride, on what a few strides show while one of
// these may hold.
bool TSTransportStreamParser::NeedsDeeperLook(const uint8_t* candidate, uint32_t available) const {
  const bool next = IsHeaderAt(candidate + packet_size_);
  if (next) {
    if (packet_due_) return false;
    if (!IsHeaderAt(candidate + 2 * packet_size_)) return true;
    const uint8_t* const end = candidate + available;
    for (const uint8_t* p = std::find(candidate + 1, end, kSyncByte); p != end; p = std::find(p + 1, end, kSyncByte)) {
      if ((p - candidate) % packet_size_ != 0) return true;
    }
    return available < kSyncDepth * packet_size_;
  }
  for (uint32_t stride = kPacketSize; stride <= kMaxPacketStride; ++stride) {
    if (IsHeaderAt(candidate + stride) && IsHeaderAt(candidate + 2 * stride)) return true;
  }
  if (!packet_due_) return false;
  const uint8_t* const end = candidate + packet_size_;
  for (const uint8_t* p = std::find(candidate + 1, end, kSyncByte); p != end; p = std::find(p + 1, end, kSyncByte)) {
    if (p[packet_size_] == kSyncByte) return true;
  }
  return false;
}

}  // namespace SPL_TS
