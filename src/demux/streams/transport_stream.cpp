#include "demux/streams/transport_stream.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <typeinfo>
#include <utility>
#include <vector>

#include "demux/streams/earlier_packets.h"
#include "demux/streams/pid_stream.h"
#include "demux/streams/raw_pid_stream.h"
#include "spl/ps/pes_packet.h"
#include "spl/ts/pid_stream_sl.h"
#include "spl/ts/stream_classification.h"
#include "spl/ts/stream_type.h"

namespace DMX::STREAMS {
namespace {

using namespace SPL_TS;
using SPL::AllocateRegistered;
using SPL::BeginsWithFrameOf;
using SPL::BeginsWithSyncOf;
using SPL::ESType;
using SPL::FrameCodecOf;
using SPL::Framed;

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

/// Whether a stream whose codec is `expected` by its stream_type, or its output's, takes frames of `codec`.
bool Takes(Framed expected, Framed codec) {
  return expected == codec || (expected == Framed::kAc3OrEac3 && (codec == Framed::kAc3 || codec == Framed::kEac3));
}

/// What follows the header of the PES packet that the payload begins, if it holds the whole header: its fields are
/// those of ISO/IEC 13818-1, 2.4.3.6, of the streams that carry audio. Cheaper than parsing it whole.
std::optional<std::span<const uint8_t>> PesDataOf(std::span<const uint8_t> payload) {
  constexpr size_t kFixedHeader = 9;  // up to and with PES_header_data_length
  constexpr uint8_t kMarkerMask = 0xC0;
  constexpr uint8_t kMarker = 0x80;  // '10'
  if (payload.size() < kFixedHeader || payload[0] != 0 || payload[1] != 0 || payload[2] != 1 ||
      (payload[6] & kMarkerMask) != kMarker || kFixedHeader + payload[8] >= payload.size()) {
    return std::nullopt;
  }
  return payload.subspan(kFixedHeader + payload[8]);
}

}  // namespace

void DTSTransportStream::OnPCRPacket(const TSPacketEvent& packet) {
  const TSPacketHdr& header = *packet.GetHeader();
  const uint64_t clock = header.GetAdaptationField().PCR / kPcrTicksPerBaseTick;
  unlisted_.Pass(packet.GetPosition());
  ahead_of_pmt_.Pass(packet.GetPosition());
  // A PCR on a PID that no PMT names for it, which a bit error may make, tells no time. The PID may be a stream of
  // another programme too, whose own clock is elsewhere.
  if (IsPCRPID(header.GetPID())) {
    const bool discontinuity = header.GetAdaptationField().Has(TSAdaptationField::kDiscontinuity);
    unlisted_.Clock(header.GetPID(), clock, discontinuity);
    ahead_of_pmt_.Clock(header.GetPID(), clock, discontinuity);
    // Those of a PID that has gone quiet do not wait for its next packet.
    if (!held_pids_.empty()) GiveBackHeld([this](uint16_t pid) { return ahead_of_pmt_.IsOverdue(pid); });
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
        // The packets held of a PID of audio, which are of another codec than its former stream's, go to it too if
        // they are of its codec.
        AudioWatch* const watch = FindWatch(stream->GetPID());
        if (watch && watch->holder.stream && watch->holder.stream->GetProgramNumber() == stream->GetProgramNumber() &&
            Takes(ExpectedCodecOf(*stream), watch->held)) {
          EndHold(*watch, stream->GetPID(), *stream);
          watch->backoff = kFirstQuiet;
        }
      }
      if (at < added_.size() && added_[at].stream == stream) ++at;
    }
    // A PMT that gives the PID a stream that does not take them leaves them to the former one.
    for (size_t at = held_pids_.size(); at-- > 0;) {
      const uint16_t pid = held_pids_[at];
      AudioWatch& watch = watches_[pid];
      DTSStreamPID* const holder = watch.holder.stream;
      if (!holder->IsSuperseded()) continue;
      EndHold(watch, pid, *holder);
      // As had they not been held, the rest of the PES packet under way stays with it.
      const auto sorted = sorted_.find(pid);
      if (sorted != sorted_.end() && IsKeptForFrames(holder)) TakeInPlace(sorted->second, *holder);
    }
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
  // Those that a later one of their PID has taken the place of, still without frames of their own, go.
  while (!stale_.empty()) {
    const PesStreamNode stale = stale_.back();
    stale_.pop_back();
    const auto kept = std::ranges::find(kept_for_frames_, stale.node, &PesStreamNode::node);
    if (kept == kept_for_frames_.end() || stale.stream->HasSeenPayload()) continue;
    kept_for_frames_.erase(kept);
    ReleaseKept(stale);
  }
  Pass(&IDataDispatcher::OnPMT, pmt);
}

void DTSTransportStream::DeliverSorted(const TSPacketDelivery& delivery) {
  const TSPacketHdr& header = *delivery.packet.GetHeader();
  const uint16_t pid = header.GetPID();
  const auto sorted = sorted_.find(pid);
  const bool live = started_up_ && !replaying_;
  // A PID that has no stream kept for its frames may be watched.
  if (live && sorted == sorted_.end()) {
    if (AudioWatch* const watch = FindWatch(pid)) return DeliverWatched(*watch, delivery);
  }
  if (sorted == sorted_.end() || StreamsOf(pid).empty()) {
    // A release erases the PID's entry itself.
    if (live) ReleaseKeptForFrames(pid);
    SortPackets(pid, false);
    sorted_.erase(pid);
    return DeliverToStreams(pid, delivery);
  }
  Sorting& sorting = sorted->second;
  if (header.IsUnitStart()) {
    SortPesPacket(pid, delivery.has_unit ? delivery.unit : std::span<const uint8_t>(), sorting);
    // Where the stream listed now has begun, one kept for frames of its own gets none from here on.
    if (live) {
      ReleaseKeptForFrames(pid, sorting.in_place);
      if (!sorted_.contains(pid)) return DeliverToStreams(pid, delivery);
    }
  }
  if (live) return DeliverInPlace(pid, sorting, delivery);
  // One that has gone meanwhile takes nothing.
  if (sorting.taking && std::ranges::find(StreamsOf(pid), sorting.taking) == StreamsOf(pid).end()) {
    sorting.taking = nullptr;
  }
  if (sorting.taking) return sorting.taking->OnDelivery(delivery);
  if (sorting.without_stream) return OnPacketWithoutStream(delivery);
  DeliverToStreams(pid, delivery);
}

bool DTSTransportStream::KeepsForItsFrames(TSStreamPIDBase& stream) {
  if (!started_up_ || replaying_) return false;
  DTSStreamPID* const pes = AsPesStream(stream);
  if (!pes || ExpectedCodecOf(*pes) == Framed::kNone) return false;
  const uint32_t program = stream.GetProgramNumber();
  if (!pes->HasSeenPayload()) {
    // One whose frames have not come yet, as when it was listed for no longer than the PMT's lead, only on a PID that
    // carries data, and only the latest such of its programme: PMTs that go on retyping a PID keep no more.
    if (std::ranges::none_of(StreamsOf(stream.GetPID()), &TSStreamPIDBase::HasSeenPayload)) return false;
    for (const PesStreamNode& kept : kept_for_frames_) {
      if (kept.stream != pes && kept.stream->GetPID() == stream.GetPID() &&
          kept.stream->GetProgramNumber() == program && !kept.stream->HasSeenPayload()) {
        stale_.push_back(kept);
      }
    }
  }
  if (std::ranges::find(kept_for_frames_, pes, &PesStreamNode::stream) == kept_for_frames_.end()) {
    kept_for_frames_.push_back({pes, pes});
  }
  SortPackets(stream.GetPID(), true);
  // The rest of the PES packet in flight when the PMT comes stays with the stream that it began on, if that is this
  // one, as one that a PMT repeated in its middle stays where it goes.
  Sorting& sorting = sorted_[stream.GetPID()];
  // One that is held goes to the stream that the PMT makes.
  const AudioWatch* const watch = FindWatch(stream.GetPID());
  const bool held = watch && watch->holder.stream;
  if (pmt_read_ && !stream.IsSuperseded() && !held) TakeInPlace(sorting, stream);
  return true;
}

bool DTSTransportStream::IsTakenInPlace(const Sorting& sorting, uint32_t program) const {
  return std::ranges::any_of(sorting.in_place, [this, program](const TSStreamPIDBase* stream) {
    return IsKeptForFrames(stream) && stream->GetProgramNumber() == program;
  });
}

void DTSTransportStream::TakeInPlace(Sorting& sorting, TSStreamPIDBase& stream) {
  if (!IsTakenInPlace(sorting, stream.GetProgramNumber())) sorting.in_place.push_back(&stream);
}

void DTSTransportStream::ReleaseKept(const PesStreamNode& kept) {
  // One that a PMT has listed again meanwhile takes the PID's packets once more.
  if (kept.stream->IsSuperseded() && LetGo(*kept.stream)) kept.node->Release();
}

bool DTSTransportStream::IsKeptForFrames(const TSStreamPIDBase* stream) const {
  return std::ranges::find(kept_for_frames_, stream, [](const PesStreamNode& kept) -> const TSStreamPIDBase* {
           return kept.stream;
         }) != kept_for_frames_.end();
}

void DTSTransportStream::ReleaseKeptForFrames(uint16_t pid, std::span<TSStreamPIDBase* const> staying) {
  bool kept_any = false;
  // A release takes its stream out of the list.
  for (size_t i = kept_for_frames_.size(); i-- > 0;) {
    if (i >= kept_for_frames_.size() || kept_for_frames_[i].stream->GetPID() != pid) continue;
    const PesStreamNode kept = kept_for_frames_[i];
    const uint32_t program = kept.stream->GetProgramNumber();
    if (std::ranges::any_of(staying,
                            [program](const TSStreamPIDBase* other) { return other->GetProgramNumber() == program; })) {
      kept_any = true;
      continue;
    }
    kept_for_frames_.erase(kept_for_frames_.begin() + static_cast<ptrdiff_t>(i));
    ReleaseKept(kept);
  }
  if (kept_any) return;
  sorted_.erase(pid);
  SortPackets(pid, false);
}

void DTSTransportStream::SortPesPacket(uint16_t pid, std::span<const uint8_t> payload, Sorting& sorting) {
  const bool head = std::exchange(sorting.head, false);
  sorting.taking = nullptr;
  sorting.without_stream = false;
  SPL_PS::PSPesPacket pes;
  const bool parsed = pes.Parse(payload.data(), static_cast<uint32_t>(payload.size()), /*strict=*/true) &&
                      pes.GetHeaderSize() < payload.size();
  if (started_up_ && !replaying_) {
    return SortInPlace(pid, parsed ? std::optional(payload.subspan(pes.GetHeaderSize())) : std::nullopt, sorting);
  }
  if (!parsed) return;
  const std::span<const uint8_t> data = payload.subspan(pes.GetHeaderSize());
  // The stream listed now keeps every packet that its own codec's frame begins, or that it cannot tell.
  const DTSStreamPID* const listed = ListedPesStream(StreamsOf(pid));
  const Framed codec = listed ? ExpectedCodecOf(*listed) : Framed::kNone;
  if (codec == Framed::kNone || BeginsWithFrameOf(codec, data)) return;
  for (TSStreamPIDBase* const stream : StreamsOf(pid)) {
    if (!stream->IsSuperseded() || stream->GetProgramNumber() != listed->GetProgramNumber()) continue;
    // One whose probe has not settled, on a few frames in the start-up, goes by its stream_type.
    const DTSStreamPID* const other = AsPesStream(*stream);
    if (other && BeginsWithFrameOf(ExpectedCodecOf(*other), data)) {
      sorting.taking = stream;
      sorting.head = head;
      return;
    }
  }
  // The first PES packets of the buffer may be those of another codec, whose PMT it no longer holds: they are kept
  // for the stream that a later PMT lists, as those of a PID without a stream. Where the PID has a stream of another
  // codec, that one has been probed with them, and may have settled on their codec or on that of the PMT.
  if (!head || HasSupersededStream(pid)) return;
  sorting.without_stream = FrameCodecOf(data) != Framed::kNone;
  sorting.head = sorting.without_stream;
}

void DTSTransportStream::SortInPlace(uint16_t pid, std::optional<std::span<const uint8_t>> data, Sorting& sorting) {
  std::swap(sorting.in_place, sorting.in_place_before);
  sorting.in_place.clear();
  // Each programme's listed stream keeps every packet that its own codec's frame begins, or that it cannot tell.
  // Only one kept for its frames takes the others: those superseded otherwise await a PMT that lists them again.
  for (TSStreamPIDBase* const listed : StreamsOf(pid)) {
    if (listed->IsSuperseded()) continue;
    const uint32_t program = listed->GetProgramNumber();
    TSStreamPIDBase* instead = nullptr;
    if (data) {
      const DTSStreamPID* const pes = AsPesStream(*listed);
      const Framed codec = pes ? ExpectedCodecOf(*pes) : Framed::kNone;
      if (codec == Framed::kNone || BeginsWithFrameOf(codec, *data)) continue;
      for (TSStreamPIDBase* const stream : StreamsOf(pid)) {
        if (!stream->IsSuperseded() || stream->GetProgramNumber() != program || !IsKeptForFrames(stream)) continue;
        const DTSStreamPID* const other = AsPesStream(*stream);
        if (other && BeginsWithFrameOf(ExpectedCodecOf(*other), *data)) {
          instead = stream;
          break;
        }
      }
    }
    // One that a bit error spoilt at its start, in its header or its first frame, stays with the stream kept for its
    // frames that took the one before it: the keeping ends with the listed codec's frame.
    for (TSStreamPIDBase* const before : sorting.in_place_before) {
      if (!instead && IsKeptForFrames(before) && before->GetProgramNumber() == program) instead = before;
    }
    if (instead && std::ranges::find(sorting.in_place, instead) == sorting.in_place.end()) {
      sorting.in_place.push_back(instead);
    }
  }
}

void DTSTransportStream::DeliverInPlace(uint16_t pid, const Sorting& sorting, const TSPacketDelivery& delivery) {
  if (sorting.in_place.empty()) return DeliverToStreams(pid, delivery);
  // One that has gone meanwhile takes nothing, and its programme's listed stream takes the packet.
  const auto takes_in_place = [&](const TSStreamPIDBase* stream) {
    return std::ranges::find(sorting.in_place, stream) != sorting.in_place.end() && IsKeptForFrames(stream);
  };
  // By index, since a stream may add or remove others while it is called. One kept for its frames that a PMT has
  // listed again takes them as either.
  for (size_t at = 0; at < StreamsOf(pid).size(); ++at) {
    TSStreamPIDBase* const stream = StreamsOf(pid)[at];
    if (takes_in_place(stream) || (!stream->IsSuperseded() && !IsTakenInPlace(sorting, stream->GetProgramNumber()))) {
      stream->OnDelivery(delivery);
    }
  }
}

void DTSTransportStream::Watch(TSStreamPIDBase& stream) {
  if (!creates_streams_ || stream.IsSuperseded()) return;
  const DTSStreamPID* const pes = AsPesStream(stream);
  if (!pes || ExpectedCodecOf(*pes) == Framed::kNone) return;
  if (watch_of_pid_.empty()) watch_of_pid_.resize(SPL_TS::kPidCount);
  watch_of_pid_[stream.GetPID()] = &watches_[stream.GetPID()];
  SortUnitStarts(stream.GetPID(), true);
}

void DTSTransportStream::DeliverWatched(AudioWatch& watch, const TSPacketDelivery& delivery) {
  const uint16_t pid = delivery.packet.GetHeader()->GetPID();
  // Only while its packets are held does a PID's every packet come.
  if (!delivery.packet.GetHeader()->IsUnitStart()) {
    if (watch.holder.stream) return HoldOrGiveBack(watch, delivery);
    return DeliverToStreams(pid, delivery);
  }
  // Of one programme, whose one stream is listed: known until a stream comes or goes, or that one is superseded.
  DTSStreamPID* listed = watch.listed;
  if (!listed || watch.members_changes != GetMembersChanges() || listed->IsSuperseded()) {
    listed = ListedPesStream(StreamsOf(pid));
    watch.listed = listed;
    watch.members_changes = GetMembersChanges();
    watch.settled = !listed || listed->GetStreams().empty();  // so that the codec is asked below
  }
  if (listed && watch.settled != !listed->GetStreams().empty()) {
    watch.settled = !listed->GetStreams().empty();
    watch.codec = ExpectedCodecOf(*listed);
  }
  if (watch.holder.stream && watch.holder.stream != listed) EndHold(watch, pid, *watch.holder.stream);
  const std::optional<std::span<const uint8_t>> data =
      delivery.has_unit ? PesDataOf(delivery.unit) : std::optional<std::span<const uint8_t>>();
  if (data) {
    watch.since += watch.since <= kMostQuiet;
    watch.quiet -= watch.quiet > 0;
  }
  if (!listed || watch.codec == Framed::kNone) {
    watch.aligned = false;
  } else if (!data) {
    // One whose header a bit error spoilt, or that the packet cuts short, goes where the one before it went.
    if (watch.holder.stream) return HoldOrGiveBack(watch, delivery);
  } else if (BeginsWithSyncOf(watch.codec, *data) ||
             ((watch.aligned || watch.holder.stream) && BeginsWithFrameOf(watch.codec, *data))) {
    // Its header is parsed only where its sync word does not tell, and only of a PID whose PES packets begin with
    // frames.
    if (watch.holder.stream) {
      EndHold(watch, pid, *listed);
      // A bit error, or a PID that carries two codecs' PES packets by turns: the next holds wait the longer, the more
      // often it happens.
      if (watch.since > kMostQuiet) watch.backoff = kFirstQuiet;
      watch.quiet = watch.backoff;
      watch.backoff = std::min(watch.backoff * 2, kMostQuiet);
      watch.since = 0;
    }
    watch.aligned = true;
  } else if (watch.holder.stream) {
    return HoldOrGiveBack(watch, delivery);
  } else if (std::exchange(watch.aligned, false) && watch.quiet == 0 && held_pids_.size() < kMostHeldPids) {
    watch.held = FrameCodecOf(*data);
    if (watch.held != Framed::kNone) {
      watch.holder = {listed, listed};
      held_pids_.push_back(pid);
      SortPackets(pid, true);
      return HoldOrGiveBack(watch, delivery);
    }
  }
  DeliverToStreams(pid, delivery);
}

void DTSTransportStream::HoldOrGiveBack(AudioWatch& watch, const TSPacketDelivery& delivery) {
  if (ahead_of_pmt_.Hold(delivery)) return;
  // The codec has changed with no PMT to tell: the listed stream takes what it carries, as a player's would.
  DTSStreamPID* const stream = watch.holder.stream;
  const uint16_t pid = delivery.packet.GetHeader()->GetPID();
  EndHold(watch, pid, *stream);
  watch.aligned = false;
  DeliverToStreams(pid, delivery);
}

void DTSTransportStream::GiveBackHeld(const std::function<bool(uint16_t)>& of) {
  for (size_t at = held_pids_.size(); at-- > 0;) {
    if (at >= held_pids_.size() || !of(held_pids_[at])) continue;
    const uint16_t pid = held_pids_[at];
    AudioWatch& watch = watches_[pid];
    EndHold(watch, pid, *watch.holder.stream);
    watch.aligned = false;
  }
}

void DTSTransportStream::EndHold(AudioWatch& watch, uint16_t pid, TSStreamPIDBase& stream) {
  StopHolding(watch, pid);
  ahead_of_pmt_.GiveTo(stream, /*however_old=*/true);
}

void DTSTransportStream::StopHolding(AudioWatch& watch, uint16_t pid) {
  watch.holder = {nullptr, nullptr};
  std::erase(held_pids_, pid);
  if (!sorted_.contains(pid)) SortPackets(pid, false);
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
  for (TSStreamPIDBase* stream : GetPIDStreams()) {
    const DTSStreamPID* const pes = AsPesStream(*stream);
    if (!stream->IsSuperseded() && (!pes || CodecOf(*pes) == Framed::kNone)) continue;
    SortPackets(stream->GetPID(), true);
    sorted_.try_emplace(stream->GetPID());
  }
  started_up_ = true;
  for (TSStreamPIDBase* stream : GetPIDStreams()) Watch(*stream);
  AskLetGoAgain();
  earlier_index_.Clear();
  OfferPacketsWithoutStream(creates_streams_);
}

void DTSTransportStream::Reset() {
  TSTransportStream::Reset();
  // What is held goes with the rest of what was under way: a host flushes after it has begun a new segment, which
  // packets of the old one must not reach.
  while (!held_pids_.empty()) StopHolding(watches_[held_pids_.back()], held_pids_.back());
  // The buffer is parsed again from its start, or the input starts again.
  earlier_index_.Clear();
  for (auto& [pid, sorting] : sorted_) sorting = {};
  for (auto& [pid, watch] : watches_) watch.aligned = false;
  unlisted_.Clear();
  ahead_of_pmt_.Clear();
  input_ended_ = false;
}

void DTSTransportStream::RemoveChild(SPL::BaseRelation* child) {
  std::erase_if(added_, [child](const PesStreamNode& added) { return added.node == child; });
  std::erase_if(kept_for_frames_, [child](const PesStreamNode& kept) { return kept.node == child; });
  std::erase_if(stale_, [child](const PesStreamNode& stale) { return stale.node == child; });
  for (size_t at = held_pids_.size(); at-- > 0;) {
    const uint16_t pid = held_pids_[at];
    AudioWatch& watch = watches_[pid];
    if (watch.holder.node != child) continue;
    // What it did not give out goes with it.
    StopHolding(watch, pid);
    ahead_of_pmt_.Forget(pid);
  }
  TSTransportStream::RemoveChild(child);
}

void DTSTransportStream::EndInput() {
  TSTransportStream::EndInput();
  input_ended_ = true;
  GiveBackHeld([](uint16_t) { return true; });
  for (TSStreamPIDBase* stream : GetPIDStreams()) {
    if (auto* const pes = AsPesStream(*stream)) pes->EndInput();
  }
}

bool DTSTransportStream::LetGo(TSStreamPIDBase& stream) {
  // Whether a stream that the replay unlists is still listed is seen once the replay has read the last tables.
  if (!IsLive()) return unlisted_in_start_up_.LetGo(stream);
  // What is held of its PID, its last unit, or the late stream that its probe still holds, goes out first.
  if (AudioWatch* const watch = FindWatch(stream.GetPID()); watch && watch->holder.stream == &stream) {
    EndHold(*watch, stream.GetPID(), stream);
  }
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
  for (const auto& [pid, sorting] : std::exchange(sorted_, {})) SortPackets(pid, false);
  unlisted_in_start_up_.Release();
}

void DTSTransportStream::AddPIDStream(TSStreamPIDBase* stream) {
  TSTransportStream::AddPIDStream(stream);
  if (!started_up_ || !stream) return;
  // What was kept of the PID goes to a stream that its PMT makes now, and to no other.
  if (added_.empty() || added_.back().stream != stream) unlisted_.Forget(stream->GetPID());
  Watch(*stream);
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
