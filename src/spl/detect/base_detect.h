// The part of a container that keeps a detector for each elementary stream whose codec is not settled yet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "spl/detect/probe_budget.h"

#include "spl/frame/es_type.h"
#include "spl/frame/stream_identifier.h"

namespace SPL_TS {
class TSTablePMTDescriptors;
}

namespace SPL {

class DetectStreams;

/// A detector as its container sees it: a stream of the container's own kind, which also probes its payload.
/// `CommonStreamDetector` implements it; this interface spares the containers the headers of all codecs.
template <class ES>
class StreamDetector : public ES {
 public:
  using ES::ES;

  /// One detection pass; true if the stream counts as detected.
  virtual bool Detect(bool final_pass) = 0;
  /// Runs the final pass and hands the container the stream that takes the detector's place.
  virtual bool CreateStream() = 0;
  virtual void SetAcceptSignalledType(bool accept) = 0;
  /// See `DetectStreams::ProbeOnArrival`, `EndInput`, `IsSettled` and `ReleaseProbeData`.
  virtual void ProbeOnArrival() = 0;
  virtual void EndInput() = 0;
  virtual bool IsSettled() const = 0;
  virtual void ReleaseProbeData() = 0;
  virtual void SetPMTDescriptors(const SPL_TS::TSTablePMTDescriptors& descriptors) = 0;
  virtual DetectStreams& GetDetection() = 0;
  /// Payload that lies before `position` has been probed already, and is not probed again.
  virtual void SetProbedEnd(uint64_t position) = 0;
};

/// The most that a container's detectors keep of their packets, all of them together: input that brings many streams
/// which never settle costs no more than the start-up of a transport stream's probes.
inline constexpr size_t kMostProbedPacketBytes = size_t{8} << 20;

/// The detectors are owned as children of the container, not by this part.
template <class ES>
class BaseDetect {
 public:
  using Detector = StreamDetector<ES>;

  virtual ~BaseDetect() = default;

  /// Runs a pass of every detector. True if all of them have settled or, in the final pass, any.
  virtual bool IsDetected(bool final_pass) {
    bool any = false;
    bool all = true;
    for (const auto& [id, detector] : detectors_) {
      detector->SetAcceptSignalledType(accept_signalled_type_);
      const bool detected = detector->Detect(final_pass);
      any |= detected;
      all &= detected;
    }
    return any && (all || final_pass);
  }

  /// Replaces every detector, settled or not, by its stream. This ends the start-up: streams met later have their
  /// data probed as they come.
  virtual void CreateDetectedStreams() {
    for (const auto& [id, detector] : detectors_) detector->CreateStream();
    for (const auto& [id, detector] : std::exchange(detectors_, {})) detector->Release();
    ProbeNewStreamsOnArrival();
  }

  virtual ES* FindStream(const StreamIdentifier& id) {
    const auto entry = detectors_.find(id);
    return entry == detectors_.end() ? nullptr : entry->second;
  }

  /// Adopts a stream and routes its identifier's packets to it. Null is ignored.
  virtual void AddDetectedStream(ES* stream) = 0;
  virtual void AddDetector(Detector* detector) {
    detectors_[detector->GetId()] = detector;
    if (probes_on_arrival_) detector->ProbeOnArrival();
  }

  /// No more data will come. Each detector settles on what it has, if that is enough: in the start-up's last pass,
  /// or, once it is over, now.
  virtual void EndInput() {
    for (const auto& [id, detector] : detectors_) {
      detector->EndInput();
      if (probes_on_arrival_) detector->Detect(true);
    }
  }

  /// For a container whose start-up has ended, or that comes into being after it.
  void ProbeNewStreamsOnArrival() { probes_on_arrival_ = true; }
  bool ProbesNewStreamsOnArrival() const { return probes_on_arrival_; }

  /// The container parses again bytes that lie before `position`; its detectors have probed them.
  void SetProbedEnd(uint64_t position) {
    for (const auto& [id, detector] : detectors_) detector->SetProbedEnd(position);
  }

  /// Has the detectors believe the type that the container signals, without probing.
  void SetAcceptSignalledType(bool accept) { accept_signalled_type_ = accept; }
  bool AcceptsSignalledType() const { return accept_signalled_type_; }

  /// For a container whose input is not kept by whoever feeds it: each detector keeps its stream's packets while it
  /// probes them. Once `HandOverProbedPackets` has been called, the stream that takes a detector's place is given
  /// them before the packets that follow; until then, the input is parsed again for the new streams.
  void KeepProbedPackets() {
    if (!probed_packets_budget_) probed_packets_budget_ = std::make_shared<ProbeBudget>(kMostProbedPacketBytes);
  }
  void HandOverProbedPackets() { hands_over_probed_packets_ = KeepsProbedPackets(); }
  bool KeepsProbedPackets() const { return probed_packets_budget_ != nullptr; }
  bool HandsOverProbedPackets() const { return hands_over_probed_packets_; }
  /// What the detectors keep of their packets, all of them together (`kMostProbedPacketBytes`).
  const std::shared_ptr<ProbeBudget>& GetProbedPacketsBudget() const { return probed_packets_budget_; }

 protected:
  std::map<StreamIdentifier, Detector*> detectors_;

 private:
  bool accept_signalled_type_ = false;
  bool probes_on_arrival_ = false;
  std::shared_ptr<ProbeBudget> probed_packets_budget_;  // while the detectors keep their packets
  bool hands_over_probed_packets_ = false;
};

}  // namespace SPL
