#include "spl/frame/payload_tracker.h"

#include <algorithm>
#include <array>

#include "spl/frame/start_code_parser.h"

namespace SPL {
namespace {

/// How many bytes at the end may turn out to begin the next packet. A pack start code needs a fifth byte to tell.
uint32_t UndecidedTail(const uint8_t* data, uint32_t size) {
  constexpr std::array<uint8_t, kStartCodeSize> kPackStart = {0, 0, 1, 0xBA};
  uint32_t length = std::min(size, kStartCodeSize);
  while (!std::equal(data + size - length, data + size, kPackStart.begin())) --length;
  return length;
}

}  // namespace

uint32_t PayloadTracker::Take(const uint8_t* data, uint32_t size, uint32_t hold_back) {
  if (remaining_ != SkipInfo::kUnbounded) {
    size = std::min(size, remaining_);
    remaining_ -= size;
    return size;
  }
  if (const int32_t end = find_end_(data, size); end >= 0) {
    remaining_ = 0;
    return static_cast<uint32_t>(end);
  }
  return size - std::max(std::min(hold_back, size), UndecidedTail(data, size));
}

void PayloadTracker::Reply(const BaseEvent& event, uint32_t taken, SkipInfo* skip) {
  first_size_ = taken;
  header_left_ = 0;
  expected_position_ = event.GetPosition() + taken;
  skip->skip = taken;
  skip->remaining = remaining_;
}

void PayloadTracker::Begin(const BaseEvent& event, uint32_t packet_size, SkipInfo* skip) {
  // The packet's own start code must not end it.
  const uint32_t own = packet_size == 0 ? std::min(event.GetSize(), 1U) : 0;
  remaining_ = packet_size == 0 ? SkipInfo::kUnbounded : packet_size;
  Reply(event, own + Take(event.GetData() + own, event.GetSize() - own, kStartCodePrefixSize), skip);
}

void PayloadTracker::BeginDelimited(const BaseEvent& event, uint32_t packet_size, SkipInfo* skip) {
  if (packet_size != 0) return Begin(event, packet_size, skip);
  remaining_ = SkipInfo::kUnbounded;
  Reply(event, event.GetSize(), skip);
}

void PayloadTracker::CutHeader(const BaseEvent& event, uint32_t header_size, uint64_t payload_position) {
  const uint32_t present = std::min(header_size, first_size_);
  header_left_ = header_size - present;
  payload_.Set(payload_position, event.GetData() + present, first_size_ - present, event.IsDiscontinuity());
}

bool PayloadTracker::Continue(uint64_t position, const uint8_t* data, uint32_t size, SkipInfo* skip,
                              bool discontinuity) {
  const auto overlap = static_cast<uint32_t>(std::max(0, static_cast<int32_t>(expected_position_ - position)));
  if (overlap > 0 && overlap >= size) {
    skip->skip = size;
    return false;
  }
  const uint32_t taken = Take(data + overlap, size - overlap, 0);
  expected_position_ = position + overlap + taken;
  skip->skip = overlap + taken;
  skip->remaining = remaining_;
  SetPayload(position + overlap, data + overlap, taken, discontinuity);
  return true;
}

}  // namespace SPL
