// Finds the transport packets in a byte stream and follows their stride: 188 bytes, or up to 204.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "spl/frame/consumer.h"
#include "spl/frame/parser.h"
#include "spl/ts/packet.h"

namespace SPL_TS {

/// How many strides on a sync byte out of step with the last packet are weighed against the packets in step with it.
inline constexpr uint32_t kSyncDepth = 4;

class TSTransportStreamParserConsumer final : public SPL::BaseParserConsumer {
 public:
  /// No event for a sync byte whose successor, if `available` reaches it, is not a stride away, unless it lies a
  /// stride behind the last packet and was not cut short; nor for one out of step with the packets that follow the
  /// last one, unless its own successors go on for longer.
  TSPacketEvent* OnSyntaxUnit(uint64_t position, const uint8_t* header, uint32_t available) override {
    needs_more_data_ = available < kPacketSize;
    if (needs_more_data_) return nullptr;
    const bool alone = available > GetPacketSize() && header[GetPacketSize()] != kSyncByte;
    if (alone || position - last_position_ != GetPacketSize()) [[unlikely]] {
      if (position < cut_successor_) return nullptr;
      if (IsFalseSync(position, header, available) || (alone && !AdoptStride(position, header, available))) {
        return nullptr;
      }
    }
    last_position_ = position;
    return packet_.Parse(position, header, available);
  }
  void Reset() override;
  /// A packet a stride behind the last one whose successor's sync byte is in place, as
  /// `TSTransportStreamParser::FollowStride` hands it out: none of the tests above can refuse it.
  TSPacketEvent* OnFollowingPacket(uint64_t position, const uint8_t* header, uint32_t available) {
    NoteFollowingPacket(position);
    return packet_.header.ParseInStep(header, available) ? packet_.Emit(position, header, available) : nullptr;
  }

  /// Such a packet that the stream took without an event. The header and event that the consumer keeps are read
  /// during the event's call only, so only the packet's position outlasts it.
  void NoteFollowingPacket(uint64_t position) { last_position_ = position; }

  uint8_t GetPacketSize() const { return packet_.header.GetPacketSize(); }
  /// The stride to expect next. It outlasts `Reset`.
  void SetPacketSize(uint8_t size) { packet_.header.SetPacketSize(size); }

 private:
  bool IsFalseSync(uint64_t position, const uint8_t* candidate, uint32_t available) const;
  /// Where the packets go on from within `packet`'s stride, as they do behind bytes lost from it, or 0 where they go on
  /// at its end; its successor is no sync byte.
  uint32_t FindCutSuccessor(const uint8_t* packet, uint32_t available) const;
  bool AdoptStride(uint64_t position, const uint8_t* packet, uint32_t available);

  uint64_t last_position_ = SPL::kNoPosition;
  uint64_t cut_successor_ = 0;  // of the last packet cut short: no sync byte before it starts a packet
  SPL::HeaderSlot<TSPacketHdr> packet_;
};

/// Offers a packet as soon as its 188 bytes are there if it lies where one is due, at the start or a stride behind the
/// last one, and the input ends with it or goes on with a sync byte. Any other sync byte waits until the consumer can
/// see its successors, so that junk and packets cut short are told from packets however small the inputs are.
class TSTransportStreamParser final : public SPL::BaseParserSimple {
 public:
  TSTransportStreamParser() : BaseParserSimple(1, 1) {}

  /// Takes over what the last packet's stride has beyond the previous input.
  void SetBuffer(const uint8_t* data, uint32_t size) override {
    const auto previous_size = static_cast<int32_t>(GetPosition()) + GetBytesLeft();
    if (stride_end_ > previous_size) trailer_ = static_cast<uint32_t>(stride_end_ - previous_size);
    stride_end_ = 0;
    BaseParserSimple::SetBuffer(data, size);
  }
  void Reset() override;
  bool IsHeaderAt(const uint8_t* p) const override { return TSPacketHdr::IsSyncByte(p); }

  const uint8_t* FindNextHeader() override {
    const auto left = static_cast<uint32_t>(GetBytesLeft());
    const uint8_t* const next = ScanPointer();
    if (trailer_ != 0 || left <= packet_size_ || !packet_due_ || !IsHeaderAt(next) || !IsHeaderAt(next + packet_size_))
        [[unlikely]] {
      return FindLastHeader(left, next);
    }
    return Offer(next);
  }

  /// Takes over the consumer's stride. Where it ends matters only once the input does, so it is only noted here.
  void OnEventCreated(SPL::BaseParserConsumer* consumer) override {
    if (consumer != consumer_) [[unlikely]] {
      consumer_ = dynamic_cast<const TSTransportStreamParserConsumer*>(consumer);
    }
    if (consumer_) packet_size_ = consumer_->GetPacketSize();
    NoteEvent();
  }
  /// The same for a processor that knows its consumer's type.
  void OnEventCreated(const TSTransportStreamParserConsumer* consumer) {
    packet_size_ = consumer->GetPacketSize();
    NoteEvent();
  }

  /// Called behind a packet's event, with the scan where its skip put it. While that is a stride behind the packet
  /// and the input holds the sync bytes of the next packet and of its successor, the next packet goes to `hand`
  /// without a search and without the consumer's tests, which it passes: a clean transport stream is nothing but such
  /// packets, and so costs only their header and what the stream does with them. `hand` returns the skip that its
  /// packet asks for; a `hand` that can `TakeInStep` is offered each packet's bytes first, and takes it whole or not
  /// at all. The run ends where the input or the sync bytes do, or at another skip, and leaves the scan as
  /// `FindNextHeader` and the skips would have. Returns where the scan goes on, or the offset of a packet whose
  /// header did not parse.
  template <class Hand>
  uint32_t FollowStride(TSTransportStreamParserConsumer& consumer, uint64_t position, Hand&& hand) {
    const uint32_t offset = GetPosition();
    if (static_cast<int32_t>(offset) != stride_end_) return offset;
    return FollowStrideFrom(offset, consumer, position, hand);
  }

  uint8_t GetPacketSize() const { return static_cast<uint8_t>(packet_size_); }
  void SetPacketSize(uint8_t size) { packet_size_ = size; }
  /// `final`: no input follows this one, so a packet that is due is offered whatever follows it.
  void SetFinal(bool final) { final_ = final; }

 private:
  /// Out of line, so that the loop's registers are saved once for the run and not for each packet that it tests.
  /// `hand` is a copy, so that what it refers to need not be read again behind each call that it makes.
  template <class Hand>
  [[gnu::noinline]] uint32_t FollowStrideFrom(uint32_t offset, TSTransportStreamParserConsumer& consumer,
                                              uint64_t position, Hand hand) {
    // Read once for the run: nothing in it changes them.
    const uint8_t* const data = ScanPointer() - offset;
    const uint8_t* const end = data + offset + static_cast<uint32_t>(GetBytesLeft());
    const uint32_t stride = packet_size_;
    // Each packet's own sync byte is its predecessor's successor, tested already but for the first.
    if (!IsHeaderAt(data + offset)) return offset;
    // The packet at `packet`, at `at` in the stream, and the bytes behind it. Kept as few values as the call for each
    // packet leaves in registers, so that none is read back from the stack.
    const uint8_t* packet = data + offset;
    uint64_t at = position + offset;
    const uint64_t first = at;
    // The consumer is told where the last packet that the stream took lay once, as the run ends or an event is due:
    // nothing reads it before, and the packets of a run follow each other.
    const auto note_taken = [&] {
      if (at != first) consumer.NoteFollowingPacket(at - stride);
    };
    if (static_cast<uint32_t>(end - packet) > stride) {
      const uint8_t* const last = end - stride;  // packets before it have their successor's sync byte in the input
      while (packet < last && IsHeaderAt(packet + stride)) {
        // Where the stream takes the packet from its bytes, it needs no event: the consumer only notes where it lay.
        // It is given the input's end, which the run keeps, rather than the bytes left, which each packet would work
        // out and keep across the stream's call for the few that need it.
        if constexpr (requires { hand.TakeInStep(position, data, end, stride); }) {
          if (hand.TakeInStep(at, packet, end, stride)) {
            packet += stride;
            at += stride;
            continue;
          }
        }
        note_taken();
        const auto available = static_cast<uint32_t>(end - packet);
        if (const std::optional<uint32_t> end_of_run =
                HandEvent(static_cast<uint32_t>(packet - data), consumer, at, packet, available, stride, hand)) {
          return *end_of_run;
        }
        packet += stride;
        at += stride;
      }
    }
    note_taken();
    offset = static_cast<uint32_t>(packet - data);
    stride_end_ = static_cast<int32_t>(offset);
    SetPosition(offset);
    return offset;
  }

  /// The packet at `offset` of the run of `stride`, which goes to `hand` in an event. Where the run ends there, where
  /// the scan goes on. Out of line too, so that the loop keeps its values in registers for the packets that need no
  /// event.
  template <class Hand>
  [[gnu::noinline]] std::optional<uint32_t> HandEvent(uint32_t offset, TSTransportStreamParserConsumer& consumer,
                                                      uint64_t position, const uint8_t* packet, uint32_t available,
                                                      uint32_t stride, Hand hand) {
    TSPacketEvent* const event = consumer.OnFollowingPacket(position, packet, available);
    if (!event) [[unlikely]] {
      // The search goes on behind its sync byte, as behind any packet that it offers in vain.
      stride_end_ = static_cast<int32_t>(offset);
      packet_due_ = false;
      SetPosition(offset + GetSyncSize());
      return offset;
    }
    const uint32_t skip = hand(event);
    if (skip != stride) [[unlikely]] {
      stride_end_ = static_cast<int32_t>(offset + stride);
      SetPosition(offset + (skip == 0 ? GetSyncSize() : std::min(skip, available)));
      return GetPosition();
    }
    return std::nullopt;
  }

  /// A due packet that the input ends with needs no search either, nor do the bytes behind it, too few for a packet:
  /// a push of whole packets costs none.
  const uint8_t* FindLastHeader(uint32_t left, const uint8_t* next) {
    if (trailer_ == 0) {
      if (left < kPacketSize) return nullptr;
      if (left <= packet_size_ && packet_due_ && IsHeaderAt(next)) return Offer(next);
    }
    return Search();
  }
  const uint8_t* Search();
  bool CanBeJudged(const uint8_t* candidate, uint32_t available) const;
  /// Whether the stride from `candidate` and another one may both show packets, which the consumer must weigh against
  /// each other; the bytes of three packets are there, of `available` in all.
  bool NeedsDeeperLook(const uint8_t* candidate, uint32_t available) const;
  void NoteEvent() {
    stride_end_ = static_cast<int32_t>(GetPosition() - GetSyncSize()) + packet_size_;
    packet_due_ = true;
  }
  /// `candidate` is at the scan position.
  const uint8_t* Offer(const uint8_t* candidate) {
    packet_due_ = false;
    SetPosition(GetPosition() + GetSyncSize());
    return candidate;
  }

  const TSTransportStreamParserConsumer* consumer_ = nullptr;
  uint32_t trailer_ = 0;    // bytes of the last packet's stride that lay beyond its input
  int32_t stride_end_ = 0;  // the offset in this input behind the stride of its last packet, or 0 without one
  uint32_t packet_size_ = kPacketSize;  // wider than a byte, so that storing it leaves the bytes read as they are
  bool packet_due_ = true;
  bool final_ = false;
};

}  // namespace SPL_TS
