// The streams for the PIDs that carry PES packets.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "demux/streams/containers.h"
#include "demux/streams/late_stream_budget.h"
#include "demux/streams/payload_history.h"
#include "platform/compiler.h"
#include "spl/detect/probe_budget.h"
#include "spl/mpeg4/object_descriptors.h"
#include "spl/ts/pes_feeder.h"
#include "spl/ts/pid_stream_base.h"
#include "spl/ts/stream_classification.h"

namespace DMX::STREAMS {

/// Finds the PES packets in the payloads and, with a dispatcher, detects their codec and makes the output.
class DTSStreamPID : public DPSProgramStream, public SPL_TS::TSStreamPIDBase, private LateStreamBudget::Member {
 public:
  /// The mark by which a transport stream knows that it may call `OnPlainPacket` directly.
  static constexpr uint8_t kPlainKind = 1;

  DTSStreamPID(uint16_t pid, uint32_t program_number, uint8_t stream_type, SPL::ESType requested_type)
      : TSStreamPIDBase(pid, program_number, stream_type, requested_type) {
    SetPlainKind(kPlainKind);
  }
  DTSStreamPID(const DTSStreamPID&) = delete;
  DTSStreamPID& operator=(const DTSStreamPID&) = delete;
  ~DTSStreamPID() override;

  /// What this PID holds while its late stream is probed counts against `budget`, which it shares with others.
  void SetLateStreamBudget(std::shared_ptr<LateStreamBudget> budget) { budget_ = std::move(budget); }
  /// What the probe buffers of its detectors hold during its container's start-up counts against `budget`.
  void SetStartUpProbeBudget(std::shared_ptr<SPL::ProbeBudget> budget) { start_up_probes_ = std::move(budget); }

  // A packet reaches the PES stream in two calls, this one and that of the current stream, since the calls between
  // them are final and so made directly.
  void OnDelivery(const SPL_TS::TSPacketDelivery& delivery) final { Deliver(*this, delivery); }
  /// Out of line, so that the transport stream's loop that calls it directly saves no more registers for it.
  [[gnu::noinline]] void OnPlainPacket(uint64_t position, const uint8_t* data, uint32_t size, uint16_t pid) final {
    DeliverPlain(*this, position, data, size, pid);
  }
  SPL::BaseRelation* AsRelation() final { return this; }
  bool OnPacket(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity, bool unit_start,
                uint16_t pid) final {
    return TSStreamPIDBase::OnPacket(position, data, size, discontinuity, unit_start, pid);
  }
  bool OnPacketPayload(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity, bool unit_start,
                       uint16_t pid) final {
    return TSStreamPIDBase::OnPacketPayload(position, data, size, discontinuity, unit_start, pid);
  }
  bool OnPESStart(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity) final {
    if (GetStreams().empty()) [[unlikely]] {
      return FeedWhileProbing(position, data, size, true, discontinuity);
    }
    return feeder_.Start(*this, position, data, size, discontinuity);
  }
  // Inlined into `OnDelivery`, as most packets continue a PES packet.
  VELUNDA_INLINE bool OnPESData(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity) final {
    if (GetStreams().empty()) [[unlikely]] {
      return FeedWhileProbing(position, data, size, false, discontinuity);
    }
    return feeder_.Continue(*this, position, data, size, discontinuity);
  }
  bool OnData(uint64_t position, const uint8_t* data, uint32_t size, SPL::SkipInfo* skip, bool discontinuity) final {
    return DPSProgramStream::OnData(position, data, size, skip, discontinuity);
  }

  uint32_t GetPID() const final { return TSStreamPIDBase::GetPID(); }
  void PrepareStreamId(StreamIdentifier* id) final;
  Detector* CreateStreamForId(const StreamIdentifier& id) final;
  /// Starts detection before the first packet, if the PMT says what to look for. A PMT may declare the PID anew
  /// many times before its first packet comes, each time with a stream of its own: the detector is made once the
  /// PID's data come or detection asks for it.
  void CreateDefaultStream() final;
  /// A stream that settles on what it has is given all that was kept for it.
  void EndInput() final;

  // These four override the operation of both bases.
  bool IsDetected(bool final) override;
  void CreateDetectedStreams() override {
    MakeDefaultDetector();
    DPSProgramStream::CreateDetectedStreams();
  }
  void Reset() final;
  void ReleaseBuffers() final { DPSProgramStream::ReleaseBuffers(); }
  /// A late stream notes where the frames that its probe accepted begin, before its detector goes.
  void AddDetectedStream(SPL_PS::PSPESStream* stream) override;

 private:
  SPL::ESType TypeToDetect(const StreamIdentifier& id) const;
  /// The detector that `CreateDefaultStream` put off, if it is still due.
  void MakeDefaultDetector();
  bool Feed(const PayloadHistory::Payload& payload);
  /// Once the start-up is over, a stream that settles is given every payload from the PID's first PES packet on,
  /// not only those that follow: the payloads are kept while the stream is probed, and handed to it once it has
  /// taken the detector's place. Given the payload's parts rather than a record of them, so that the packet's call
  /// that it ends needs no frame of its own.
  bool FeedWhileProbing(uint64_t position, const uint8_t* data, uint32_t size, bool starts_packet, bool discontinuity);
  bool IsAwaitingLateStream() const;
  void ReplayToNewStream();
  /// With one detector, the bytes that it had been given, and those that it has let go. With another number, the
  /// probe's bytes cannot be told apart by packet, so none are let go.
  std::pair<uint64_t, uint64_t> GetProbedBytes() const;
  /// Counts `more` bytes that are about to be taken against the budget; false if it has had this PID give up for them.
  bool Claim(size_t more);
  /// Tells the budget what is held now.
  void Account();
  /// The detectors go, and the PES packet that was open.
  void ReleaseProbes();

  uint64_t GetAwaitedBytes() const override { return awaited_bytes_; }
  /// The late stream's probe has found the parameter sets of its video and waits for the picture behind them.
  bool IsAtRandomAccessPoint() const override;
  /// A late video stream at its random access point whose history is full settles in a last pass, if its probe
  /// accepts one picture. True if it has settled.
  bool SettleOnWhatItHas();
  /// The stream has not settled on all that the history can keep, or the budget wants the memory for others: the
  /// kept payloads and the detectors go, and the PID's data pass unprobed until as much as the history holds has
  /// passed; one at its random access point tries again at its next PES packet.
  void GiveUp() override;

  SPL_TS::PesFeeder feeder_{SPL_TS::StreamIdOfKind(GetStreamType(), GetRequestedType())};
  PayloadHistory history_;
  std::shared_ptr<LateStreamBudget> budget_;
  std::shared_ptr<SPL::ProbeBudget> start_up_probes_;
  uint64_t awaited_bytes_ = 0;   // of payload, since the late stream began to be awaited
  uint64_t retry_at_ = 0;        // while given up, the awaited bytes at which probing starts again; else 0
  uint64_t first_frame_at_ = 0;  // of the bytes probed, those before the late stream's first accepted frame
  bool probing_ = false;         // a payload is on its way through the detectors
  std::optional<StreamIdentifier> default_id_;  // of the detector that is due, as the stream was identified then
};

/// A PID of MPEG-4 sync layer packets. Its ES descriptor names the codec, so nothing is probed.
class DTSStreamPIDSL final : public DTSStreamPID {
 public:
  DTSStreamPIDSL(IDataDispatcher& dispatcher, uint16_t pid, uint32_t program_number, uint8_t stream_type,
                 const SPL_MPEG4::MPEG4DescriptorES& content)
      : DTSStreamPID(pid, program_number, stream_type, SPL::ESType::kNone),
        dispatcher_(dispatcher),
        content_(content) {}

  bool IsDetected(bool /*final*/) override { return true; }
  /// An H.264 output for visual content, an AAC output for audio, else none.
  void CreateDetectedStreams() override;

  const SPL_MPEG4::MPEG4DescriptorES& GetESDescriptor() const { return content_; }

 private:
  void CreateOutput(const wchar_t* name, uint8_t stream_id, const SPL::BaseStreamDescriptor& descriptor,
                    const DispatcherInfo& info);

  IDataDispatcher& dispatcher_;
  const SPL_MPEG4::MPEG4DescriptorES content_;
};

}  // namespace DMX::STREAMS
