// The base of an elementary stream as a packet container carries it: packets come in, payload goes out.
#pragma once

#include <cstdint>

#include "spl/frame/payload_tracker.h"
#include "spl/frame/stream.h"

namespace SPL {

/// `State` has the values `kPacketHeader` (item: the header event) and `kPayload` (item: the payload event).
template <class Hdr, class State>
class PacketStream : public BaseStream, public BaseEventConsumer, public StreamState<State> {
 public:
  using PacketEvent = BaseEventParser<Hdr>;

  /// Takes the bytes of a packet that came with its header.
  virtual bool OnPacket(PacketEvent* event, SkipInfo* skip) = 0;

  bool OnEvent(BaseEvent* event, SkipInfo* skip) override {
    PacketEvent* const packet = event->As<Hdr>();
    return !packet || OnPacket(packet, skip);
  }

  bool OnData(uint64_t position, const uint8_t* data, uint32_t size, SkipInfo* skip, bool discontinuity) override {
    if (!tracker_.Continue(position, data, size, skip, discontinuity)) return false;
    return AnnouncePayload();
  }

  void Reset() override { tracker_.Reset(); }

  /// What the last successful `OnPacket` or `OnData` found. It may be empty.
  BaseEvent& GetPayload() { return tracker_.GetPayload(); }

 protected:
  PacketStream(const StreamIdentifier& id, const BaseStreamDescriptor* descriptor, PacketEndFinder find_end)
      : BaseStream(id, descriptor), tracker_(find_end) {}

  /// Replies how many of the event's bytes belong to its packet, and asks for those still to come.
  void BeginPacket(const PacketEvent& event, SkipInfo* skip) {
    const uint32_t packet_size = event.GetHeader()->GetPacketSize();
    if (GetId().is_ts) {
      tracker_.BeginDelimited(event, packet_size, skip);
    } else {
      tracker_.Begin(event, packet_size, skip);
    }
    skip->payload_consumer = this;
  }

  /// Tells the listeners of the header and then of the payload behind it.
  bool AnnouncePacket(PacketEvent* event, uint32_t header_size, uint64_t payload_position) {
    this->Announce(State::kPacketHeader, event);
    tracker_.CutHeader(*event, header_size, payload_position);
    return AnnouncePayload();
  }

  bool AnnouncePayload() {
    this->Announce(State::kPayload, &GetPayload());
    return true;
  }

  PayloadTracker tracker_;
};

}  // namespace SPL
