#include "demux/streams/transport_stream.h"

#include <typeinfo>
#include <vector>

#include "demux/streams/earlier_packets.h"
#include "demux/streams/pid_stream.h"
#include "demux/streams/raw_pid_stream.h"
#include "spl/ts/pid_stream_sl.h"
#include "spl/ts/stream_classification.h"
#include "standards/mpeg2_ts.h"

namespace DMX::STREAMS {
namespace {

namespace StreamType = standards::mpeg2_ts::StreamType;

using namespace SPL_TS;
using SPL::AllocateRegistered;
using SPL::ESType;

constexpr uint64_t kPcrTicksPerBaseTick = 300;

/// `kNone` for what comes in PES packets.
constexpr OutputType SectionOutputFor(ESType requested) {
  if (requested == ESType::kSpliceInfo) return OutputType::kSpliceInfo;
  if (requested == ESType::kAit) return OutputType::kAit;
  return requested == ESType::kDsmcc ? OutputType::kDsmcc : OutputType::kNone;
}

/// Adds the outputs that the stream feeds.
void AddSinksOf(TSStreamPIDBase& stream, std::vector<const IDataDispatcherCallback*>& sinks) {
  if (const DTSStreamPID* const pes = AsPesStream(stream)) {
    for (const auto& [id, detected] : pes->GetStreams()) {
      if (const auto* const unit = dynamic_cast<const DPSPESStream*>(detected)) sinks.push_back(&unit->GetSink());
    }
  } else if (const auto* const raw = dynamic_cast<const RawPIDStream*>(&stream); raw && raw->GetSink()) {
    sinks.push_back(raw->GetSink());
  }
}

}  // namespace

void DTSTransportStream::OnPCRPacket(const TSPacketEvent& packet) {
  const TSPacketHdr& header = *packet.GetHeader();
  const uint64_t clock = header.GetAdaptationField().PCR / kPcrTicksPerBaseTick;
  unlisted_.Pass(packet.GetPosition());
  hold_.Pass(packet.GetPosition());
  // A PCR on a PID that no PMT names for it, which a bit error may make, tells no time. The PID may be a stream of
  // another programme too, whose own clock is elsewhere.
  if (IsPCRPID(header.GetPID())) {
    const bool discontinuity = header.GetAdaptationField().Has(TSAdaptationField::kDiscontinuity);
    unlisted_.Clock(header.GetPID(), clock, discontinuity);
    hold_.Clock(header.GetPID(), clock, discontinuity);
    if (discontinuity && dispatcher_) {
      for (const auto& [program_number, pmt] : GetPMTs()) {
        if (pmt.PCR_PID == header.GetPID()) dispatcher_->OnNewTimeBase(program_number, packet.GetPosition());
      }
    }
  }
  if (forwarded_pids.contains(header.GetPID())) return;
  pcr_.Widen(packet.GetPosition(), clock);
}

void DTSTransportStream::OnCountsChanged(uint16_t pid) {
  if (!counters_) return;
  counters_->lost.store(GetLostCount(), std::memory_order_relaxed);
  counters_->scrambled.store(GetScrambledCount(), std::memory_order_relaxed);
  counters_->lost_by_pid[pid].store(GetLostCount(pid), std::memory_order_relaxed);
}

void DTSTransportStream::RestoreCounts(const Counts& counts) {
  SetCounts(counts);
  OnCountsChanged(0);
  if (!counters_) return;
  for (uint16_t pid = 1; pid < SPL_TS::kPidCount; ++pid) {
    counters_->lost_by_pid[pid].store(GetLostCount(pid), std::memory_order_relaxed);
  }
}

void DTSTransportStream::OnPAT(const TSTablePAT& pat) {
  TSTransportStream::OnPAT(pat);
  Pass(&IDataDispatcher::OnPAT, pat);
}

void DTSTransportStream::OnPMT(const TSTablePMT& pmt) {
  added_.clear();
  replayed_pmt_ = replaying_;
  pmt_read_ = true;
  TSTransportStream::OnPMT(pmt);
  pmt_read_ = false;
  if (!replaying_) unlisted_in_start_up_.ReleaseStillUnlisted(pmt.program_number);
  replayed_pmt_ = false;
  if (started_up_) {
    // Each new stream of a PID that has carried PES packets until now. One that its packets end drops out of `added_`,
    // and the one after it takes its place.
    for (size_t at = 0; at < added_.size();) {
      DTSStreamPID* const stream = added_[at].stream;
      if (!stream->HasSeenPayload() && !IsSectionPID(stream->GetPID())) {
        unlisted_.GiveTo(*stream);
        hold_.GiveHeldTo(*stream);
      }
      if (at < added_.size() && added_[at].stream == stream) ++at;
    }
    hold_.EndHoldsOfSuperseded();
  } else if (earlier_packets_ && !added_.empty()) {
    // Those that are still there, and that the PID's PES packets are probed for.
    std::vector<TSStreamPIDBase*> probed;
    for (const auto& [stream, node] : added_) {
      // Those before the PMT that gives the PID another stream_type are the kept stream's.
      const uint16_t pid = stream->GetPID();
      if (stream->GetStreams().empty() && !IsSectionPID(pid) && !HasSupersededStream(pid)) probed.push_back(stream);
    }
    earlier_packets_->Feed(probed);
  }
  unlisted_in_start_up_.GiveSetAsidePackets(pmt);
  added_.clear();
  retyped_.ReleaseStale();
  Pass(&IDataDispatcher::OnPMT, pmt);
}

void DTSTransportStream::DeliverSorted(const TSPacketDelivery& delivery) {
  // A PID that has no stream kept for its frames may be watched.
  if (IsLive() && !retyped_.IsSorted(delivery.packet.GetHeader()->GetPID()) && hold_.Deliver(delivery)) return;
  retyped_.Deliver(delivery);
}

bool DTSTransportStream::KeepsForItsFrames(TSStreamPIDBase& stream) {
  return retyped_.Keeps(stream, hold_.IsHolding(stream.GetPID()));
}

void DTSTransportStream::CreateDetectedStreams() {
  // One that a PMT gave another stream_type in the start-up has had all that it gets: it settles on that. Its output
  // then reads the buffer's PES packets of its codec, as far as their first bytes tell them from the other's.
  for (TSStreamPIDBase* stream : GetPIDStreams()) {
    if (stream->IsSuperseded()) stream->IsDetected(true);
  }
  for (const uint16_t pid : forwarded_pids) {
    if (!dispatcher_) break;
    Adopt(AllocateRegistered<DTSStreamPIDForwarded>(*dispatcher_, pid, 0U, OutputType::kTransportStream));
  }
  TSTransportStream::CreateDetectedStreams();
  retyped_.SortRetypedPids();
  started_up_ = true;
  for (TSStreamPIDBase* stream : GetPIDStreams()) hold_.Watch(*stream);
  AskLetGoAgain();
  earlier_index_.Clear();
  OfferPacketsWithoutStream(creates_streams_);
}

void DTSTransportStream::Reset() {
  TSTransportStream::Reset();
  hold_.Restart();
  // The buffer is parsed again from its start, or the input starts again.
  earlier_index_.Clear();
  retyped_.Restart();
  unlisted_.Clear();
  input_ended_ = false;
}

void DTSTransportStream::RemoveChild(SPL::BaseRelation* child) {
  std::erase_if(added_, [child](const PesStreamNode& added) { return added.node == child; });
  retyped_.Forget(child);
  hold_.Forget(child);
  TSTransportStream::RemoveChild(child);
}

void DTSTransportStream::EndInput() {
  TSTransportStream::EndInput();
  input_ended_ = true;
  hold_.GiveBackAll();
  for (TSStreamPIDBase* stream : GetPIDStreams()) {
    if (auto* const pes = AsPesStream(*stream)) pes->EndInput();
  }
}

bool DTSTransportStream::LetGo(TSStreamPIDBase& stream) {
  // Whether a stream that the replay unlists is still listed is seen once the replay has read the last tables.
  if (!IsLive()) return unlisted_in_start_up_.LetGo(stream);
  // What is held of its PID, its last unit, or the late stream that its probe still holds, goes out first.
  hold_.EndHoldOf(stream);
  if (auto* const pes = AsPesStream(stream)) pes->EndInput();
  if (!dispatcher_) return true;
  // A stream of another type that the PID has now, or still has, feeds outputs of its own.
  std::vector<const IDataDispatcherCallback*> fed;
  std::vector<const IDataDispatcherCallback*> still_fed;
  for (TSStreamPIDBase* const other : StreamsOf(stream.GetPID())) {
    AddSinksOf(*other, other == &stream ? fed : still_fed);
  }
  dispatcher_->OnOutputsLeft(stream.GetPID(), stream.GetProgramNumber(), fed, still_fed);
  return true;
}

void DTSTransportStream::ReleaseStreamsUnlistedInStartUp() {
  // What comes from now on is delivered as it comes: each PID's packets go by the PMT.
  retyped_.StopSorting();
  unlisted_in_start_up_.Release();
}

void DTSTransportStream::AddPIDStream(TSStreamPIDBase* stream) {
  TSTransportStream::AddPIDStream(stream);
  if (!started_up_ || !stream) return;
  // What was kept of the PID goes to a stream that its PMT makes now, and to no other.
  if (added_.empty() || added_.back().stream != stream) unlisted_.Forget(stream->GetPID());
  hold_.Watch(*stream);
  // Both are final: their type is told by one compare each, where a cast that fails searches the whole hierarchy, a
  // cost that a flood of PMTs retyping their streams would pay for every entry.
  if (const std::type_info& kind = typeid(*stream);
      kind == typeid(DTSStreamPIDForwarded) || kind == typeid(DTSStreamPIDSL)) {
    stream->CreateDetectedStreams();
  }
}

bool DTSTransportStream::IsSupportedStreamType(uint8_t stream_type, TSTablePMTDescriptors& descriptors) {
  if (TSTransportStream::IsSupportedStreamType(stream_type, descriptors)) return true;
  if (auto_detect_private && (stream_type == StreamType::kPrivatePes || stream_type == StreamType::kMetadataPes)) {
    descriptors.codes.push_back(DescriptorCode::kPrivateData);
    return true;
  }
  return stream_types_.contains(stream_type);
}

uint8_t DTSTransportStream::MapStreamType(uint8_t stream_type, uint16_t /*pid*/) {
  const auto entry = stream_types_.find(stream_type);
  return entry == stream_types_.end() ? stream_type : entry->second;
}

TSStreamPIDBase* DTSTransportStream::CreatePIDStreamObject(uint16_t pid, uint16_t program_number, uint8_t stream_type,
                                                           ESType requested, const TSTablePMTDescriptors&) {
  if (!creates_streams_ || replayed_pmt_) return nullptr;
  const auto as_child = [this](auto* stream) {
    AddChild(stream);
    return stream;
  };
  if (StreamType::IsSyncLayer(stream_type)) {
    const auto* content = FindESDescriptorOfPID(pid);
    if (!content) return nullptr;
    return as_child(
        AllocateRegistered<DTSStreamPIDSL>(*dispatcher_, pid, program_number, StreamTypeOfContent(*content), *content));
  }
  // A stream of PES packets is given the packets of its PID that came before its PMT.
  const auto as_added = [this](DTSStreamPID* stream) {
    if (started_up_ ? pmt_read_ : earlier_packets_ != nullptr) added_.push_back({stream, stream});
    return stream;
  };
  if (const OutputType type = SectionOutputFor(requested); type != OutputType::kNone) {
    return as_child(AllocateRegistered<DTSStreamPIDForwarded>(*dispatcher_, pid, program_number, type));
  }
  DTSStreamPID* const stream =
      as_added(as_child(AllocateRegistered<DTSStreamPID>(pid, program_number, stream_type, requested)));
  stream->SetAcceptSignalledType(simple_detection);
  stream->SetDispatcher(dispatcher_, true);
  stream->SetLateStreamBudget(late_streams_);
  stream->SetStartUpProbeBudget(start_up_probes_);
  if (started_up_) stream->ProbeNewStreamsOnArrival();
  return stream;
}

void DTSTransportStream::CopyPidStreams(TSTransportStream& target, SPL::StreamStateListener* listener) {
  target.SetState(GetState());
  for (TSStreamPIDBase* source : GetPIDStreams()) {
    if (!dynamic_cast<DTSStreamPID*>(source)) continue;
    const auto* sync_layer = dynamic_cast<DTSStreamPIDSL*>(source);
    const uint16_t pid = source->GetPID();
    const uint32_t program = source->GetProgramNumber();
    const uint8_t type = source->GetStreamType();
    TSStreamPID* const copy = sync_layer
                                  ? AllocateRegistered<TSStreamPIDSL>(pid, program, type, sync_layer->GetESDescriptor())
                                  : AllocateRegistered<TSStreamPID>(pid, program, type, source->GetRequestedType());
    target.AddChild(copy);
    copy->SetIdentity(source->GetIdentifier(), type, source->GetRequestedType());
    target.AddPIDStream(copy);
    if (listener) copy->GetStream().AddListener(listener);
    if (sync_layer) {
      copy->CreateDetectedStreams();
    } else {
      source->IsDetected(false);
    }
  }
}

}  // namespace DMX::STREAMS
