#include "demux/streams/retyped_packets.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "demux/streams/transport_stream.h"
#include "spl/ps/pes_packet.h"

namespace DMX::STREAMS {

using SPL::Framed;
using SPL_TS::TSPacketDelivery;
using SPL_TS::TSPacketHdr;
using SPL_TS::TSStreamPIDBase;

void RetypedPackets::SortRetypedPids() {
  for (TSStreamPIDBase* stream : stream_.GetPIDStreams()) {
    const DTSStreamPID* const pes = AsPesStream(*stream);
    if (!stream->IsSuperseded() && (!pes || CodecOf(*pes) == Framed::kNone)) continue;
    stream_.SortPackets(stream->GetPID(), true);
    sorted_.try_emplace(stream->GetPID());
  }
}

void RetypedPackets::StopSorting() {
  for (const auto& [pid, sorting] : std::exchange(sorted_, {})) stream_.SortPackets(pid, false);
}

void RetypedPackets::Deliver(const TSPacketDelivery& delivery) {
  const TSPacketHdr& header = *delivery.packet.GetHeader();
  const uint16_t pid = header.GetPID();
  const auto sorted = sorted_.find(pid);
  const bool live = stream_.IsLive();
  if (sorted == sorted_.end() || stream_.StreamsOf(pid).empty()) {
    // A release erases the PID's entry itself.
    if (live) ReleaseKeptForFrames(pid);
    stream_.SortPackets(pid, false);
    sorted_.erase(pid);
    return stream_.DeliverToStreams(pid, delivery);
  }
  Sorting& sorting = sorted->second;
  if (header.IsUnitStart()) {
    SortPesPacket(pid, delivery.has_unit ? delivery.unit : std::span<const uint8_t>(), sorting);
    // Where the stream listed now has begun, one kept for frames of its own gets none from here on.
    if (live) {
      ReleaseKeptForFrames(pid, sorting.in_place);
      if (!sorted_.contains(pid)) return stream_.DeliverToStreams(pid, delivery);
    }
  }
  if (live) return DeliverInPlace(pid, sorting, delivery);
  // One that has gone meanwhile takes nothing.
  const std::span<TSStreamPIDBase* const> streams = stream_.StreamsOf(pid);
  if (sorting.taking && std::ranges::find(streams, sorting.taking) == streams.end()) sorting.taking = nullptr;
  if (sorting.taking) return sorting.taking->OnDelivery(delivery);
  if (sorting.without_stream) return stream_.OnPacketWithoutStream(delivery);
  stream_.DeliverToStreams(pid, delivery);
}

bool RetypedPackets::Keeps(TSStreamPIDBase& stream, bool held) {
  if (!stream_.IsLive()) return false;
  DTSStreamPID* const pes = AsPesStream(stream);
  if (!pes || ExpectedCodecOf(*pes) == Framed::kNone) return false;
  const uint32_t program = stream.GetProgramNumber();
  if (!pes->HasSeenPayload()) {
    // One whose frames have not come yet, as when it was listed for no longer than the PMT's lead, only on a PID that
    // carries data, and only the latest such of its programme: PMTs that go on retyping a PID keep no more.
    if (std::ranges::none_of(stream_.StreamsOf(stream.GetPID()), &TSStreamPIDBase::HasSeenPayload)) return false;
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
  stream_.SortPackets(stream.GetPID(), true);
  // The rest of the PES packet in flight when the PMT comes stays with the stream that it began on, if that is this
  // one, as one that a PMT repeated in its middle stays where it goes. One that is held goes to the stream that the
  // PMT makes.
  Sorting& sorting = sorted_[stream.GetPID()];
  if (stream_.pmt_read_ && !stream.IsSuperseded() && !held) TakeInPlace(sorting, stream);
  return true;
}

bool RetypedPackets::IsKeptForFrames(const TSStreamPIDBase* stream) const {
  return std::ranges::find(kept_for_frames_, stream, [](const PesStreamNode& kept) -> const TSStreamPIDBase* {
           return kept.stream;
         }) != kept_for_frames_.end();
}

void RetypedPackets::KeepTaking(uint16_t pid, TSStreamPIDBase& stream) {
  const auto sorted = sorted_.find(pid);
  if (sorted != sorted_.end() && IsKeptForFrames(&stream)) TakeInPlace(sorted->second, stream);
}

void RetypedPackets::ReleaseStale() {
  while (!stale_.empty()) {
    const PesStreamNode stale = stale_.back();
    stale_.pop_back();
    const auto kept = std::ranges::find(kept_for_frames_, stale.node, &PesStreamNode::node);
    if (kept == kept_for_frames_.end() || stale.stream->HasSeenPayload()) continue;
    kept_for_frames_.erase(kept);
    ReleaseKept(stale);
  }
}

void RetypedPackets::Restart() {
  for (auto& [pid, sorting] : sorted_) sorting = {};
}

void RetypedPackets::Forget(const SPL::BaseRelation* node) {
  std::erase_if(kept_for_frames_, [node](const PesStreamNode& kept) { return kept.node == node; });
  std::erase_if(stale_, [node](const PesStreamNode& stale) { return stale.node == node; });
}

bool RetypedPackets::IsTakenInPlace(const Sorting& sorting, uint32_t program) const {
  return std::ranges::any_of(sorting.in_place, [this, program](const TSStreamPIDBase* stream) {
    return IsKeptForFrames(stream) && stream->GetProgramNumber() == program;
  });
}

void RetypedPackets::TakeInPlace(Sorting& sorting, TSStreamPIDBase& stream) {
  if (!IsTakenInPlace(sorting, stream.GetProgramNumber())) sorting.in_place.push_back(&stream);
}

void RetypedPackets::ReleaseKept(const PesStreamNode& kept) {
  // One that a PMT has listed again meanwhile takes the PID's packets once more.
  if (kept.stream->IsSuperseded() && stream_.LetGo(*kept.stream)) kept.node->Release();
}

void RetypedPackets::ReleaseKeptForFrames(uint16_t pid, std::span<TSStreamPIDBase* const> staying) {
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
  stream_.SortPackets(pid, false);
}

void RetypedPackets::SortPesPacket(uint16_t pid, std::span<const uint8_t> payload, Sorting& sorting) {
  const bool head = std::exchange(sorting.head, false);
  sorting.taking = nullptr;
  sorting.without_stream = false;
  SPL_PS::PSPesPacket pes;
  const bool parsed = pes.Parse(payload.data(), static_cast<uint32_t>(payload.size()), /*strict=*/true) &&
                      pes.GetHeaderSize() < payload.size();
  if (stream_.IsLive()) {
    return SortInPlace(pid, parsed ? std::optional(payload.subspan(pes.GetHeaderSize())) : std::nullopt, sorting);
  }
  if (!parsed) return;
  const std::span<const uint8_t> data = payload.subspan(pes.GetHeaderSize());
  // The stream listed now keeps every packet that its own codec's frame begins, or that it cannot tell.
  const DTSStreamPID* const listed = ListedPesStream(stream_.StreamsOf(pid));
  const Framed codec = listed ? ExpectedCodecOf(*listed) : Framed::kNone;
  if (codec == Framed::kNone || SPL::BeginsWithFrameOf(codec, data)) return;
  for (TSStreamPIDBase* const stream : stream_.StreamsOf(pid)) {
    if (!stream->IsSuperseded() || stream->GetProgramNumber() != listed->GetProgramNumber()) continue;
    // One whose probe has not settled, on a few frames in the start-up, goes by its stream_type.
    const DTSStreamPID* const other = AsPesStream(*stream);
    if (other && SPL::BeginsWithFrameOf(ExpectedCodecOf(*other), data)) {
      sorting.taking = stream;
      sorting.head = head;
      return;
    }
  }
  // The first PES packets of the buffer may be those of another codec, whose PMT it no longer holds: they are kept
  // for the stream that a later PMT lists, as those of a PID without a stream. Where the PID has a stream of another
  // codec, that one has been probed with them, and may have settled on their codec or on that of the PMT.
  if (!head || stream_.HasSupersededStream(pid)) return;
  sorting.without_stream = SPL::FrameCodecOf(data) != Framed::kNone;
  sorting.head = sorting.without_stream;
}

void RetypedPackets::SortInPlace(uint16_t pid, std::optional<std::span<const uint8_t>> data, Sorting& sorting) {
  std::swap(sorting.in_place, sorting.in_place_before);
  sorting.in_place.clear();
  // Each programme's listed stream keeps every packet that its own codec's frame begins, or that it cannot tell.
  // Only one kept for its frames takes the others: those superseded otherwise await a PMT that lists them again.
  for (TSStreamPIDBase* const listed : stream_.StreamsOf(pid)) {
    if (listed->IsSuperseded()) continue;
    const uint32_t program = listed->GetProgramNumber();
    TSStreamPIDBase* instead = nullptr;
    if (data) {
      const DTSStreamPID* const pes = AsPesStream(*listed);
      const Framed codec = pes ? ExpectedCodecOf(*pes) : Framed::kNone;
      if (codec == Framed::kNone || SPL::BeginsWithFrameOf(codec, *data)) continue;
      for (TSStreamPIDBase* const stream : stream_.StreamsOf(pid)) {
        if (!stream->IsSuperseded() || stream->GetProgramNumber() != program || !IsKeptForFrames(stream)) continue;
        const DTSStreamPID* const other = AsPesStream(*stream);
        if (other && SPL::BeginsWithFrameOf(ExpectedCodecOf(*other), *data)) {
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

void RetypedPackets::DeliverInPlace(uint16_t pid, const Sorting& sorting, const TSPacketDelivery& delivery) {
  if (sorting.in_place.empty()) return stream_.DeliverToStreams(pid, delivery);
  // One that has gone meanwhile takes nothing, and its programme's listed stream takes the packet.
  const auto takes_in_place = [&](const TSStreamPIDBase* stream) {
    return std::ranges::find(sorting.in_place, stream) != sorting.in_place.end() && IsKeptForFrames(stream);
  };
  // By index, since a stream may add or remove others while it is called. One kept for its frames that a PMT has
  // listed again takes them as either.
  for (size_t at = 0; at < stream_.StreamsOf(pid).size(); ++at) {
    TSStreamPIDBase* const stream = stream_.StreamsOf(pid)[at];
    if (takes_in_place(stream) || (!stream->IsSuperseded() && !IsTakenInPlace(sorting, stream->GetProgramNumber()))) {
      stream->OnDelivery(delivery);
    }
  }
}

}  // namespace DMX::STREAMS
