// The roots of the parser tree for program, MPEG-1 system and PVA streams.
#pragma once

#include <algorithm>
#include <vector>

#include "demux/streams/clock_extent.h"
#include "demux/streams/pes_stream.h"
#include "spl/ps/program_stream.h"
#include "spl/pva/stream.h"
#include "spl/ss/system_stream.h"

namespace DMX::STREAMS {

/// The container `Sys` of the streams `ES`, with detectors that make outputs fed by the unit stream `D`.
template <class Sys, class ES, class D>
class Container : public Sys {
 public:
  using Detector = typename Sys::Detector;
  using UnitStreamType = D;

  /// Without `auto_create`, no stream that is met from now on gets an output.
  void SetDispatcher(IDataDispatcher* dispatcher, bool auto_create) {
    dispatcher_ = auto_create ? dispatcher : nullptr;
  }

  /// Declines a stream that no probe would look at.
  Detector* CreateStreamDetector(const StreamIdentifier& id, SPL::ESType requested) override;

  /// Adopts a host's stream. One that had its identifier before pauses until this is removed.
  void AddMappedStream(ES* stream) {
    const auto previous = this->GetStreams().find(stream->GetId());
    if (previous != this->GetStreams().end()) displaced_.push_back(previous->second);
    mapped_.push_back(stream);
    this->AddDetectedStream(stream);
  }

  void RemoveMappedStream(ES* stream) {
    const StreamIdentifier id = stream->GetId();
    std::erase(mapped_, stream);
    std::erase(displaced_, stream);
    stream->Release();
    const auto previous = std::find_if(displaced_.rbegin(), displaced_.rend(), HasId(id));
    if (previous == displaced_.rend() || this->GetStreams().contains(id)) return;
    ES* const resumed = *previous;
    std::erase(displaced_, resumed);
    resumed->Reset();
    this->AddDetectedStream(resumed);
  }

 protected:
  bool IsMapped(const StreamIdentifier& id) const { return std::ranges::any_of(mapped_, HasId(id)); }

 private:
  static auto HasId(const StreamIdentifier& id) {
    return [&id](const ES* stream) { return stream->GetId() == id; };
  }

  IDataDispatcher* dispatcher_ = nullptr;
  std::vector<ES*> mapped_;
  std::vector<ES*> displaced_;
};

/// Also the PES layer of a transport stream's PID.
class DPSProgramStream : public Container<SPL_PS::PSProgramStream, SPL_PS::PSPESStream, DPSPESStream> {
 public:
  bool OnPackHeader(SPL_PS::PackEvent* event, SPL::SkipInfo* skip) override;
  /// private_stream_1 that is mapped without a sub-stream id takes all sub-streams that are not mapped themselves.
  void PrepareStreamId(StreamIdentifier* id) override;

 private:
  ClockExtent scr_;  ///< The counterpart of the transport stream's PCR extent.
};

class DSSSystemStream final : public Container<SPL_SS::SSSystemStream, SPL_SS::SSESStream, DSSESStream> {
 public:
  /// Gives `target` a parsing stream for each detected stream of MPEG video or MPEG audio.
  void CreateElementaryParsers(SPL_SS::SSSystemStream* target) const;
};

class DStreamPVA final : public Container<SPL_PVA::PVAStream, SPL_PVA::PVAEStream, DStreamEPVA> {
 public:
  /// The two stream ids that PVA defines name their codec, whatever is requested.
  Detector* CreateStreamDetector(const StreamIdentifier& id, SPL::ESType requested) override;
  void CreateElementaryParsers(SPL_PVA::PVAStream* target) { CopyStreamsTo(target); }
};

extern template class Container<SPL_PS::PSProgramStream, SPL_PS::PSPESStream, DPSPESStream>;
extern template class Container<SPL_SS::SSSystemStream, SPL_SS::SSESStream, DSSESStream>;
extern template class Container<SPL_PVA::PVAStream, SPL_PVA::PVAEStream, DStreamEPVA>;

}  // namespace DMX::STREAMS
