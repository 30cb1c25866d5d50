// Follows one container packet across the inputs that it arrives in, and tells its payload from its header.
#pragma once

#include <cstdint>

#include "spl/frame/event.h"

namespace SPL {

/// The offset of the next start code that ends a packet of unstated length, or -1.
using PacketEndFinder = int32_t (*)(const uint8_t* data, uint32_t size);

class PayloadTracker {
 public:
  /// `find_end` may be null for a container whose packets always state their length.
  explicit PayloadTracker(PacketEndFinder find_end) : find_end_(find_end) {}

  /// Starts a packet of `packet_size` bytes (0: up to the next start code) at `event`, and replies how many of the
  /// event's bytes belong to it and how many are still to come.
  void Begin(const BaseEvent& event, uint32_t packet_size, SkipInfo* skip);
  /// The same for a packet that an outer layer delimits, so that no start code ends it.
  void BeginDelimited(const BaseEvent& event, uint32_t packet_size, SkipInfo* skip);
  /// Makes the payload of the first bytes: what lies behind a header of `header_size`, which may be longer than they.
  void CutHeader(const BaseEvent& event, uint32_t header_size, uint64_t payload_position);

  /// Makes the payload of the bytes that continue the packet. False if all of them were taken before.
  bool Continue(uint64_t position, const uint8_t* data, uint32_t size, SkipInfo* skip, bool discontinuity);
  /// The same behind `BeginDelimited`: all the bytes belong to the packet.
  void ContinueDelimited(uint64_t position, const uint8_t* data, uint32_t size, SkipInfo* skip, bool discontinuity) {
    skip->skip = size;
    SetPayload(position, data, size, discontinuity);
  }

  BaseEvent& GetPayload() { return payload_; }
  void Reset() { *this = PayloadTracker(find_end_); }

 private:
  /// How many of the bytes belong to the packet; at least `hold_back` of them are left while its end is not known.
  uint32_t Take(const uint8_t* data, uint32_t size, uint32_t hold_back);
  void Reply(const BaseEvent& event, uint32_t taken, SkipInfo* skip);

  void SetPayload(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity) {
    uint32_t header = 0;
    if (header_left_ != 0) [[unlikely]] {  // a header that the first bytes did not hold whole
      header = header_left_ < size ? header_left_ : size;
      header_left_ -= header;
    }
    payload_.Set(position + header, data + header, size - header, discontinuity);
  }

  PacketEndFinder find_end_;
  uint32_t first_size_ = 0;   // bytes of the packet in the event that began it
  uint32_t remaining_ = 0;    // bytes still to come, or SkipInfo::kUnbounded
  uint32_t header_left_ = 0;  // how many of them are header
  uint64_t expected_position_ = 0;
  BaseEvent payload_;
};

}  // namespace SPL
