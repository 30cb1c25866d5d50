// The leaves of the parser tree: streams that hand each piece of a packet's payload to their sink as one unit.
#pragma once

#include <algorithm>
#include <cstdint>

#include "demux/dispatch.h"
#include "spl/pva/es_stream.h"
#include "spl/ss/es_stream.h"

namespace DMX::STREAMS {

/// `ES` is a container's elementary stream. A packet's times go with the first of its bytes that is delivered, so
/// they do not depend on where the input is cut.
template <class ES>
class UnitStream : public ES {
 public:
  /// `data_offset` bytes of sub-stream header are cut from the start of every packet's payload.
  UnitStream(const StreamIdentifier& id, const SPL::BaseStreamDescriptor* descriptor, IDataDispatcherCallback& sink,
             uint32_t data_offset)
      : ES(id, descriptor), sink_(sink), data_offset_(data_offset) {}

  bool OnData(uint64_t position, const uint8_t* data, uint32_t size, SPL::SkipInfo* skip, bool discontinuity) override {
    if (!ES::OnData(position, data, size, skip, discontinuity)) return false;
    if (TakePayload()) Send();
    return true;
  }

  /// The output that it feeds.
  const IDataDispatcherCallback& GetSink() const { return sink_; }

  void Reset() override {
    ES::Reset();
    unit_ = {};
    in_packet_ = false;
    accumulated_pts_ = 0;
  }

 protected:
  /// The times count 90 kHz, or are missing.
  void BeginUnit(int64_t pts, int64_t dts) {
    const auto convert = [](int64_t time) { return time == SPL::kNoTime ? time : SPL::Convert90kHzTo100ns(time); };
    Unit unit;
    unit.discontinuity = unit_.discontinuity;
    unit.pts = convert(pts);
    unit.dts = convert(dts);
    unit_ = unit;
    offset_left_ = data_offset_;
    in_packet_ = true;
  }

  /// For a header with both time stamps.
  void BeginUnit(const auto& header) {
    const int64_t pts = header.HasPTS() ? static_cast<int64_t>(header.GetPTS()) : SPL::kNoTime;
    BeginUnit(pts, header.HasDTS() ? static_cast<int64_t>(header.GetDTS()) : SPL::kNoTime);
    unit_.raw_pts = pts;
  }

  /// Puts the current payload into the unit; false if nothing of it is to be delivered.
  bool TakePayload() {
    PutPayload();
    return unit_.size != 0 && in_packet_;
  }
  /// `TakePayload` for a caller that tests the size itself: the unit is to be delivered if its size is not 0 and
  /// `IsInPacket`.
  void PutPayload() {
    const SPL::BaseEvent& payload = this->GetPayload();
    unit_.discontinuity |= payload.IsDiscontinuity();
    uint32_t cut = 0;
    if (offset_left_ != 0) [[unlikely]] {  // only at the start of a packet, and only on some streams
      cut = std::min(offset_left_, payload.GetSize());
      offset_left_ -= cut;
    }
    unit_.position = static_cast<int64_t>(payload.GetPosition() + cut);
    unit_.data = payload.GetData() + cut;
    unit_.size = payload.GetSize() - cut;
  }
  bool IsInPacket() const { return in_packet_; }

  void Send() {
    sink_.OnData(this->GetId(), unit_);
    ForgetSent();
  }
  /// `Send` for a unit that has bytes and no PTS.
  void SendUntimed() {
    sink_.OnUntimedData(this->GetId(), unit_);
    ForgetSent();
  }

  /// Nothing is delivered before the next packet, which is marked.
  void DropPacket() {
    in_packet_ = false;
    unit_.discontinuity = true;
  }

  Unit unit_;  ///< The one that goes out next.
  /// The sum of the frame durations, kept by the codec streams. Only PES packets carry it to the sink.
  int64_t accumulated_pts_ = 0;

 private:
  void ForgetSent() {
    // The next unit's place and bytes come with its payload; only the times and marks of this one must not go on.
    unit_.pts = unit_.raw_pts = unit_.dts = unit_.accumulated_pts = SPL::kNoTime;
    unit_.discontinuity = unit_.sync_point = false;
  }

  IDataDispatcherCallback& sink_;
  const uint32_t data_offset_;
  uint32_t offset_left_ = 0;
  bool in_packet_ = false;  // a stream may be made in the middle of a packet
};

class DSSESStream : public UnitStream<SPL_SS::SSESStream> {
 public:
  using UnitStream::UnitStream;

  bool OnPacket(PacketEvent* event, SPL::SkipInfo* skip) override {
    if (!SSESStream::OnPacket(event, skip)) return false;
    BeginUnit(*event->GetHeader());
    if (TakePayload()) Send();
    return true;
  }
};

class DStreamEPVA : public UnitStream<SPL_PVA::PVAEStream> {
 public:
  using UnitStream::UnitStream;

  bool OnPacket(PacketEvent* event, SPL::SkipInfo* skip) override {
    if (!PVAEStream::OnPacket(event, skip)) return false;
    const SPL_PVA::PVAHdr& header = *event->GetHeader();
    BeginUnit(header.HasPTS() ? static_cast<int64_t>(header.GetPTS()) : GetPTS(), SPL::kNoTime);
    if (TakePayload()) Send();
    return true;
  }
};

}  // namespace DMX::STREAMS
