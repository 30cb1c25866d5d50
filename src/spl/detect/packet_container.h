// What program, MPEG-1 system and PVA streams share: one child per identifier, and the routing of packets to it.
#pragma once

#include <map>

#include "platform/compiler.h"
#include "spl/detect/base_detect.h"
#include "spl/detect/open_packet.h"
#include "spl/frame/stream.h"

namespace SPL {

/// `State` has the values `kStreamAdded` and `kCurrentStreamChanged`, which come without an item.
template <class ES, class State>
class PacketContainer : public BaseRelation,
                        public BaseEventConsumer,
                        public StreamState<State>,
                        public BaseDetect<ES> {
 public:
  using Detector = StreamDetector<ES>;
  using StreamMap = std::map<StreamIdentifier, ES*>;

  /// Also drops every other reference to the child, so that no data reach it afterwards.
  void RemoveChild(BaseRelation* child) override {
    const auto is_child = [child](const auto& entry) { return entry.second == child; };
    std::erase_if(streams_, is_child);
    std::erase_if(this->detectors_, is_child);
    if (current_ == child) current_ = nullptr;
    if (open_packet_.GetStream() == child) open_packet_.Reset();
    BaseRelation::RemoveChild(child);
  }

  virtual void ReleaseBuffers() {
    for (const auto& [id, stream] : streams_) stream->ReleaseBuffers();
  }

  /// Inlined where a derived container calls it by name, so that a payload reaches its stream in that call.
  VELUNDA_INLINE bool OnData(uint64_t position, const uint8_t* data, uint32_t size, SkipInfo* skip,
                             bool discontinuity) override {
    return !current_ || current_->OnData(position, data, size, skip, discontinuity);
  }

  /// The detectors keep what they have gathered.
  void Reset() override {
    for (const auto& [id, stream] : streams_) stream->Reset();
    current_ = nullptr;
    open_packet_.Reset();
  }

  /// A created stream hides the detector with the same identifier.
  ES* FindStream(const StreamIdentifier& id) override {
    const auto entry = streams_.find(id);
    return entry != streams_.end() ? entry->second : BaseDetect<ES>::FindStream(id);
  }

  void AddDetectedStream(ES* stream) override {
    if (!stream) return;
    AddChild(stream);
    streams_[stream->GetId()] = stream;
    current_ = stream;
    this->Announce(State::kStreamAdded);
  }

  /// The detector for an identifier met for the first time, already adopted as a child; or null.
  virtual Detector* CreateStreamForId(const StreamIdentifier& id) = 0;
  /// A new detector from `AllocateRegistered`, or null to decline.
  virtual Detector* CreateStreamDetector(const StreamIdentifier& id, ESType requested) = 0;

  void EndInput() override {
    BaseDetect<ES>::EndInput();
    if (this->ProbesNewStreamsOnArrival()) ReleaseSettledDetectors();
  }

  /// The packet that `from` has begun goes on to `to`, which has been given its first bytes.
  void HandOverOpenPacket(const ES* from, ES* to) {
    if (open_packet_.GetStream() == from) open_packet_.Retarget(to);
  }

  /// The created streams, without the detectors.
  const StreamMap& GetStreams() const { return streams_; }
  ES* GetCurrentStream() const { return current_; }

 protected:
  /// `CreateStreamDetector`, and `AddChild` if it gave one.
  Detector* AdoptNewDetector(const StreamIdentifier& id, ESType requested) {
    Detector* const detector = CreateStreamDetector(id, requested);
    if (detector) AddChild(detector);
    return detector;
  }

  /// Makes `known` the current stream and returns it. If it is null, returns the detector made for `id`, if any.
  ES* SelectStream(ES* known, const StreamIdentifier& id) {
    if (known != current_) {
      current_ = known;
      this->Announce(State::kCurrentStreamChanged);
    }
    if (known) return known;
    Detector* const detector = CreateStreamForId(id);
    if (detector) this->AddDetector(detector);
    return detector;
  }

  /// Hands the packet to `stream`, or passes over it if that is null.
  bool Route(ES* stream, typename ES::PacketEvent* event, SkipInfo* skip) {
    if (stream) {
      const bool taken = open_packet_.Open(stream, event, skip);
      if (!this->detectors_.empty() && this->ProbesNewStreamsOnArrival()) [[unlikely]] {
        ReleaseSettledDetectors();
      }
      return taken;
    }
    open_packet_.Discard(*event, event->GetHeader()->GetPacketSize(), skip);
    return true;
  }

  /// After the start-up nothing else ends a detector: one whose stream has taken its place goes, and one whose
  /// stream the host has refused stays, settled, so that the stream is not offered again with each packet.
  void ReleaseSettledDetectors() {
    for (auto entry = this->detectors_.begin(); entry != this->detectors_.end();) {
      Detector* const detector = (entry++)->second;  // releasing erases its own entry only
      if (!detector->IsSettled()) continue;
      if (streams_.contains(detector->GetId())) {
        detector->Release();
      } else {
        detector->ReleaseProbeData();
      }
    }
  }

  /// Clears the sub-stream id if the first stream of that stream_id was made without one, and so takes them all.
  void MergeSubStreams(StreamIdentifier* id) const {
    if (id->sub_stream_id == 0) return;
    for (const auto& [known, stream] : streams_) {
      if (known.stream_id != id->stream_id) continue;
      if (known.sub_stream_id == 0) id->sub_stream_id = 0;
      return;
    }
  }

  ES* current_ = nullptr;

 private:
  StreamMap streams_;
  OpenPacket<ES> open_packet_;
};

}  // namespace SPL
