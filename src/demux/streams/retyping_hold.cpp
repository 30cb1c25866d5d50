#include "demux/streams/retyping_hold.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

#include "demux/streams/retyped_packets.h"
#include "demux/streams/transport_stream.h"

namespace DMX::STREAMS {
namespace {

using SPL::Framed;
using SPL_TS::TSPacketDelivery;
using SPL_TS::TSStreamPIDBase;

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

void RetypingHold::Watch(TSStreamPIDBase& stream) {
  if (!stream_.creates_streams_ || stream.IsSuperseded()) return;
  const DTSStreamPID* const pes = AsPesStream(stream);
  if (!pes || ExpectedCodecOf(*pes) == Framed::kNone) return;
  if (watch_of_pid_.empty()) watch_of_pid_.resize(SPL_TS::kPidCount);
  watch_of_pid_[stream.GetPID()] = &watches_[stream.GetPID()];
  stream_.SortUnitStarts(stream.GetPID(), true);
}

bool RetypingHold::Deliver(const TSPacketDelivery& delivery) {
  AudioWatch* const watch = FindWatch(delivery.packet.GetHeader()->GetPID());
  if (!watch) return false;
  DeliverWatched(*watch, delivery);
  return true;
}

void RetypingHold::GiveHeldTo(DTSStreamPID& stream) {
  // The packets held of a PID of audio, which are of another codec than its former stream's, go to it too if they
  // are of its codec.
  AudioWatch* const watch = FindWatch(stream.GetPID());
  if (watch && watch->holder.stream && watch->holder.stream->GetProgramNumber() == stream.GetProgramNumber() &&
      Takes(ExpectedCodecOf(stream), watch->held)) {
    EndHold(*watch, stream.GetPID(), stream);
    watch->backoff = kFirstQuiet;
  }
}

void RetypingHold::EndHoldsOfSuperseded() {
  for (size_t at = held_pids_.size(); at-- > 0;) {
    const uint16_t pid = held_pids_[at];
    AudioWatch& watch = watches_[pid];
    DTSStreamPID* const holder = watch.holder.stream;
    if (!holder->IsSuperseded()) continue;
    EndHold(watch, pid, *holder);
    // As had they not been held, the rest of the PES packet under way stays with it.
    sorting_.KeepTaking(pid, *holder);
  }
}

void RetypingHold::EndHoldOf(TSStreamPIDBase& stream) {
  if (AudioWatch* const watch = FindWatch(stream.GetPID()); watch && watch->holder.stream == &stream) {
    EndHold(*watch, stream.GetPID(), stream);
  }
}

void RetypingHold::Clock(uint16_t pid, uint64_t clock, bool discontinuity) {
  ahead_of_pmt_.Clock(pid, clock, discontinuity);
  if (!held_pids_.empty()) GiveBackHeld([this](uint16_t held) { return ahead_of_pmt_.IsOverdue(held); });
}

void RetypingHold::GiveBackAll() {
  GiveBackHeld([](uint16_t) { return true; });
}

void RetypingHold::Restart() {
  while (!held_pids_.empty()) StopHolding(watches_[held_pids_.back()], held_pids_.back());
  for (auto& [pid, watch] : watches_) watch.aligned = false;
  ahead_of_pmt_.Clear();
}

void RetypingHold::Forget(const SPL::BaseRelation* node) {
  for (size_t at = held_pids_.size(); at-- > 0;) {
    const uint16_t pid = held_pids_[at];
    AudioWatch& watch = watches_[pid];
    if (watch.holder.node != node) continue;
    StopHolding(watch, pid);
    ahead_of_pmt_.Forget(pid);
  }
}

void RetypingHold::DeliverWatched(AudioWatch& watch, const TSPacketDelivery& delivery) {
  const uint16_t pid = delivery.packet.GetHeader()->GetPID();
  // Only while its packets are held does a PID's every packet come.
  if (!delivery.packet.GetHeader()->IsUnitStart()) {
    if (watch.holder.stream) return HoldOrGiveBack(watch, delivery);
    return stream_.DeliverToStreams(pid, delivery);
  }
  // Of one programme, whose one stream is listed: known until a stream comes or goes, or that one is superseded.
  DTSStreamPID* listed = watch.listed;
  if (!listed || watch.members_changes != stream_.GetMembersChanges() || listed->IsSuperseded()) {
    listed = ListedPesStream(stream_.StreamsOf(pid));
    watch.listed = listed;
    watch.members_changes = stream_.GetMembersChanges();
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
  } else if (SPL::BeginsWithSyncOf(watch.codec, *data) ||
             ((watch.aligned || watch.holder.stream) && SPL::BeginsWithFrameOf(watch.codec, *data))) {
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
    watch.held = SPL::FrameCodecOf(*data);
    if (watch.held != Framed::kNone) {
      watch.holder = {listed, listed};
      held_pids_.push_back(pid);
      stream_.SortPackets(pid, true);
      return HoldOrGiveBack(watch, delivery);
    }
  }
  stream_.DeliverToStreams(pid, delivery);
}

void RetypingHold::HoldOrGiveBack(AudioWatch& watch, const TSPacketDelivery& delivery) {
  if (ahead_of_pmt_.Hold(delivery)) return;
  // The codec has changed with no PMT to tell: the listed stream takes what it carries, as a player's would.
  DTSStreamPID* const stream = watch.holder.stream;
  const uint16_t pid = delivery.packet.GetHeader()->GetPID();
  EndHold(watch, pid, *stream);
  watch.aligned = false;
  stream_.DeliverToStreams(pid, delivery);
}

void RetypingHold::GiveBackHeld(const std::function<bool(uint16_t)>& of) {
  for (size_t at = held_pids_.size(); at-- > 0;) {
    if (at >= held_pids_.size() || !of(held_pids_[at])) continue;
    const uint16_t pid = held_pids_[at];
    AudioWatch& watch = watches_[pid];
    EndHold(watch, pid, *watch.holder.stream);
    watch.aligned = false;
  }
}

void RetypingHold::EndHold(AudioWatch& watch, uint16_t pid, TSStreamPIDBase& stream) {
  StopHolding(watch, pid);
  ahead_of_pmt_.GiveTo(stream, /*however_old=*/true);
}

void RetypingHold::StopHolding(AudioWatch& watch, uint16_t pid) {
  watch.holder = {nullptr, nullptr};
  std::erase(held_pids_, pid);
  if (!sorting_.IsSorted(pid)) stream_.SortPackets(pid, false);
}

}  // namespace DMX::STREAMS
