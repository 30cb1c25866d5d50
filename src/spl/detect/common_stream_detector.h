// The stream that a container gives an identifier first: it carries the payload while it finds out the codec.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "spl/detect/base_detect.h"
#include "spl/detect/detect_streams.h"
#include "spl/detect/probed_packets.h"
#include "spl/detect/stream_factory.h"
#include "spl/frame/stream.h"

namespace SPL {

/// `Sys` is the container and `ES` its elementary stream.
template <class Sys, class ES>
class CommonStreamDetector : public StreamDetector<ES>, public DetectStreams {
 public:
  CommonStreamDetector(const StreamIdentifier& id, Sys* container, ESType requested)
      : StreamDetector<ES>(id), DetectStreams(id, requested), container_(container) {}

  bool OnPacket(typename ES::PacketEvent* event, SkipInfo* skip) override {
    if (!ES::OnPacket(event, skip)) return false;
    if (IsKeepingPackets()) [[unlikely]] {
      packets_.SetBudget(container_->GetProbedPacketsBudget());
      packets_.Begin(*event, skip->skip, GetStoredBytes());
    }
    const auto& header = *event->GetHeader();
    AddPayload(true, header.HasPTS() ? Convert90kHzTo100ns(static_cast<int64_t>(header.GetPTS())) : kNoTime);
    return true;
  }

  bool OnData(uint64_t position, const uint8_t* data, uint32_t size, SkipInfo* skip, bool discontinuity) override {
    return OnDataTimed(position, data, size, skip, discontinuity, kNoTime);
  }

  virtual bool OnDataTimed(uint64_t position, const uint8_t* data, uint32_t size, SkipInfo* skip, bool discontinuity,
                           int64_t time) {
    if (!ES::OnData(position, data, size, skip, discontinuity)) return true;
    if (IsKeepingPackets()) [[unlikely]] {
      packets_.Continue(position, data, skip->skip);
    }
    AddPayload(false, time);
    return true;
  }

  bool Detect(bool final_pass) override { return DetectStreams::Detect(final_pass); }

  /// A stream that never settled gets a plain `ES`. False if there is no memory for the stream.
  bool CreateStream() override {
    DetectStreams::Detect(true);
    bool replaced = false;
    if (GetDetectedType() == ESType::kPrivateStream1) {
      for (const auto& [id, sub_stream] : GetSubStreams()) {
        if (sub_stream.IsDetected() && AddSubStream(sub_stream)) replaced |= sub_stream.GetId() == this->GetId();
      }
    }
    // A program stream has a detector for each sub-stream, whose parser a plain stream would displace.
    return replaced || Add([this] { return CreateParserStream<ES>(this->GetId(), DescribeDetectedStream()); });
  }

  void SetAcceptSignalledType(bool accept) override { DetectStreams::SetAcceptSignalledType(accept); }
  void ProbeOnArrival() override { DetectStreams::ProbeOnArrival(); }
  void EndInput() override { DetectStreams::EndInput(); }
  bool IsSettled() const override { return DetectStreams::IsSettled(); }
  void ReleaseProbeData() override {
    DetectStreams::ReleaseProbeData();
    if (IsSettled()) packets_.Free();
  }
  void SetPMTDescriptors(const SPL_TS::TSTablePMTDescriptors& descriptors) override {
    DetectStreams::SetPMTDescriptors(descriptors);
  }
  DetectStreams& GetDetection() override { return *this; }
  void SetProbedEnd(uint64_t position) override { probed_end_ = position; }

 protected:
  Sys* GetContainer() const { return container_; }

  /// `stream` has just taken this detector's place: where the container hands over the packets that were kept, it
  /// is given them, and the rest of the packet that is open. Those of another identifier go.
  void HandOverPacketsTo(ES& stream) {
    if (!packets_.IsEmpty() && container_->HandsOverProbedPackets() && stream.GetId() == this->GetId()) {
      // The bytes before the probe's first frame belong to no frame of the stream.
      packets_.DropProbed(GetBytesBeforeFirstFrame());
      packets_.Replay(stream);
      if (packets_.IsLastPacketOpen()) container_->HandOverOpenPacket(this, &stream);
    }
    packets_.Free();
  }

 private:
  using Header = std::remove_pointer_t<decltype(std::declval<typename ES::PacketEvent&>().GetHeader())>;

  bool IsKeepingPackets() const { return container_->KeepsProbedPackets() && !IsSettled(); }

  void AddPayload(bool unit_start, int64_t time) {
    const BaseEvent& payload = this->GetPayload();
    if (payload.GetPosition() < probed_end_) return;
    AddData(payload.GetData(), payload.GetSize(), unit_start, time);
    if (!packets_.IsEmpty()) packets_.DropProbed(GetReleasedBytes());
  }

  bool AddSubStream(const DetectPrivatePS& sub_stream) {
    return Add([&]() -> ES* {
      switch (sub_stream.GetDetectedKind()) {
        case SubStreamKind::kAc3:
          return CreateParserStream<ES>(sub_stream.GetId(), sub_stream.GetDescriptor(), kAudioSubStreamHeaderSize);
        case SubStreamKind::kLpcm:
          return CreateParserStream<ES>(sub_stream.GetId(), sub_stream.GetDescriptor(), kSubStreamIdSize);
        default:
          return AllocateRegistered<ES>(sub_stream.GetId(), sub_stream.GetDescriptor());
      }
    });
  }

  bool Add(auto create) {
    try {
      container_->AddDetectedStream(create());
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  Sys* container_;
  uint64_t probed_end_ = 0;
  ProbedPackets<Header> packets_;
};

}  // namespace SPL
