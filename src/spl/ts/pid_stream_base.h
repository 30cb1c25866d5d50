// What a transport stream knows of the objects that take the packets of one PID.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "spl/frame/es_type.h"
#include "spl/frame/reference_time.h"
#include "spl/frame/stream_identifier.h"
#include "spl/ts/packet.h"
#include "spl/ts/pmt_descriptors.h"

namespace SPL {
class BaseRelation;
}

namespace SPL_TS {

/// What one packet brings to the streams of its PID, worked out once for all of them.
struct TSPacketDelivery {
  const TSPacketEvent& packet;
  /// What goes on as PES data, or the section of a PID whose sections the transport stream reads, when `has_unit`.
  std::span<const uint8_t> unit;
  bool gap = false;          ///< Packets are missing before this one.
  bool payload_gap = false;  ///< Packets are missing since the last payload.
  bool has_payload = false;  ///< Neither missing nor repeated.
  bool has_unit = false;
};

/// How often streams began, and ceased, to have seen payload (`TSStreamPIDBase::HasSeenPayload`).
struct PayloadChanges {
  uint64_t seen = 0;
  uint64_t forgotten = 0;
};

/// For each packet the calls are `OnPacket`, `OnPacketPayload`, and `OnPESStart` or `OnPESData`. A duplicate or a
/// packet without payload gets the first only; a scrambled one the first two.
class TSStreamPIDBase {
 public:
  TSStreamPIDBase(uint16_t pid, uint32_t program_number, uint8_t stream_type, SPL::ESType requested_type)
      : pid_(pid), program_number_(program_number), stream_type_(stream_type), requested_type_(requested_type) {}
  virtual ~TSStreamPIDBase() = default;

  /// The transport stream's one call for each packet, which makes the calls below. A stream whose own versions of
  /// them are final overrides this with `Deliver` on its own type, so that a packet costs it one virtual call.
  virtual void OnDelivery(const TSPacketDelivery& delivery) { Deliver(*this, delivery); }
  /// The same for a plain packet, which the transport stream hands on without an event: no transport error, no unit
  /// start, not scrambled, payload and no adaptation field, its counter one past the PID's last, and no packet missing
  /// since the PID's last payload. Its delivery would have the whole payload as its unit, and neither gap. `size` is
  /// as `OnPacket` has it. A stream that overrides `OnDelivery` overrides this too.
  virtual void OnPlainPacket(uint64_t position, const uint8_t* data, uint32_t size, uint16_t pid) {
    DeliverPlain(*this, position, data, size, pid);
  }
  /// The same object as a node of the relation graph, for a class that saves the transport stream the cast; else
  /// null.
  virtual SPL::BaseRelation* AsRelation() { return nullptr; }

  /// `size` is the packet stride, or less where the input ends; the first 188 bytes are the packet.
  virtual bool OnPacket(uint64_t /*position*/, const uint8_t* /*data*/, uint32_t /*size*/, bool /*discontinuity*/,
                        bool /*unit_start*/, uint16_t /*pid*/) {
    return true;
  }
  virtual bool OnPacketPayload(uint64_t /*position*/, const uint8_t* /*data*/, uint32_t /*size*/,
                               bool /*discontinuity*/, bool /*unit_start*/, uint16_t /*pid*/) {
    if (!payload_seen_) [[unlikely]] {
      SetPayloadSeen(true);
    }
    return true;
  }
  /// On a PID whose sections the transport stream reads itself, these two get the section's bytes.
  virtual bool OnPESData(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity) = 0;
  virtual bool OnPESStart(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity) = 0;
  /// The clock of the stream's program, at 27 MHz.
  virtual void OnPCR(uint64_t pcr);
  /// Whether a packet that breaks the PID's count may wait for the PID's next packet, which tells whether it is the
  /// PID's own, before this stream gets it. PES packets may; sections, which carry their own check, and whole packets
  /// go on at once.
  virtual bool LetsDoubtedPacketsWait() const { return true; }

  /// `final`: no more data will come before the streams are created.
  virtual bool IsDetected(bool final) = 0;
  virtual void CreateDetectedStreams() = 0;
  virtual void CreateDefaultStream() {}
  virtual void SetIdentity(const StreamIdentifier& id, uint8_t stream_type, SPL::ESType requested_type);
  virtual void SetDescriptors(const TSTablePMTDescriptors& descriptors) { descriptors_ = descriptors; }
  virtual void Reset();
  virtual void ReleaseBuffers() {}

  uint16_t GetPID() const { return pid_; }
  uint32_t GetProgramNumber() const { return program_number_; }
  void SetProgramNumber(uint32_t program_number) { program_number_ = program_number; }
  bool IsProgramKnown() const;
  uint8_t GetStreamType() const { return stream_type_; }
  SPL::ESType GetRequestedType() const { return requested_type_; }
  const TSTablePMTDescriptors& GetDescriptors() const { return descriptors_; }
  /// The stream's program and PID.
  StreamIdentifier GetIdentifier(uint8_t stream_id = 0) const { return {program_number_, stream_id, 0, pid_, true}; }

  bool HasSeenPayload() const { return payload_seen_; }
  /// Where the stream counts each time it begins, or ceases, to have seen payload: the transport stream that routes
  /// its PID shares the counts of all its streams, and knows from them when to ask its streams again.
  void SetPayloadChanges(std::shared_ptr<PayloadChanges> changes) { payload_changes_ = std::move(changes); }
  /// Kept for what it has had while a PMT gives its PID another stream_type, whose own stream takes the PID's
  /// packets meanwhile. Only the transport stream that routes the PID sets it, as it notes it for the PID's packets.
  bool IsSuperseded() const { return superseded_; }
  void SetSuperseded(bool superseded) { superseded_ = superseded; }
  /// Nonzero for a class whose `OnPlainPacket` is final and that a transport stream may call directly
  /// (`TSTransportStream::TakeInStepTo`): the class's own mark, which it gives itself as it is made.
  uint8_t GetPlainKind() const { return plain_kind_; }
  /// Whether the last packet with payload was: a bit error may mark one packet of a clear stream so.
  bool IsScrambled() const { return scrambled_; }
  /// 27 MHz ticks between the first and the last PCR; nothing before the second.
  std::optional<int64_t> GetPCRSpan() const;

 protected:
  void SetPlainKind(uint8_t kind) { plain_kind_ = kind; }
  /// What is not used is not worked out, once the calls are inlined.
  template <class Stream>
  static void Deliver(Stream& stream, const TSPacketDelivery& delivery) {
    const TSPacketEvent& packet = delivery.packet;
    const TSPacketHdr& header = *packet.GetHeader();
    const bool unit_start = header.IsUnitStart();
    const uint32_t size = std::min<uint32_t>(header.GetPacketSize(), packet.GetSize());
    stream.OnPacket(packet.GetPosition(), packet.GetData(), size, delivery.gap, unit_start, header.GetPID());

    const uint64_t position = packet.GetPosition() + header.GetHeaderLength();
    const std::span<const uint8_t> payload = GetPayload(packet);
    if (delivery.has_payload) {
      stream.OnPacketPayload(position, payload.data(), static_cast<uint32_t>(payload.size()), delivery.payload_gap,
                             unit_start, header.GetPID());
    }
    if (header.IsScrambled()) {
      stream.scrambled_ = true;
      return;
    }
    if (delivery.has_payload) stream.scrambled_ = false;
    if (!delivery.has_unit) return;
    const auto unit_size = static_cast<uint32_t>(delivery.unit.size());
    if (unit_start) {
      stream.OnPESStart(position, delivery.unit.data(), unit_size, delivery.payload_gap);
    } else {
      stream.OnPESData(position, delivery.unit.data(), unit_size, delivery.payload_gap);
    }
  }
  /// `Deliver` of a plain packet's delivery, with what it tests known.
  template <class Stream>
  static void DeliverPlain(Stream& stream, uint64_t position, const uint8_t* data, uint32_t size, uint16_t pid) {
    stream.OnPacket(position, data, size, false, false, pid);
    constexpr uint32_t kPayloadSize = kPacketSize - kPacketHeaderSize;
    stream.OnPacketPayload(position + kPacketHeaderSize, data + kPacketHeaderSize, kPayloadSize, false, false, pid);
    stream.scrambled_ = false;
    stream.OnPESData(position + kPacketHeaderSize, data + kPacketHeaderSize, kPayloadSize, false);
  }

 private:
  /// Inlined, so that the packet's call that it is part of makes no call before its last.
  void SetPayloadSeen(bool seen) {
    if (payload_seen_ == seen) return;
    payload_seen_ = seen;
    if (payload_changes_) ++(seen ? payload_changes_->seen : payload_changes_->forgotten);
  }

  uint16_t pid_;
  uint32_t program_number_;
  uint8_t stream_type_;
  SPL::ESType requested_type_;
  int64_t first_pcr_ = SPL::kNoTime;
  int64_t last_pcr_ = SPL::kNoTime;
  bool payload_seen_ = false;
  std::shared_ptr<PayloadChanges> payload_changes_;  // shared, as a stream may outlive its transport stream
  bool scrambled_ = false;
  bool superseded_ = false;
  uint8_t plain_kind_ = 0;
  TSTablePMTDescriptors descriptors_;
};

}  // namespace SPL_TS
