#include "demux/streams/earlier_packets.h"

#include <algorithm>
#include <vector>

#include "spl/frame/consumer.h"
#include "spl/ts/continuity.h"

namespace DMX::STREAMS {
namespace {

using SPL_TS::E_TransportStreamState;
using SPL_TS::TSStreamPIDBase;

/// A PMT's new streams are given the packets of their own PIDs only, which together are at most the buffer. Only
/// streams of programmes that share a PID are given the same packets again, and a flood of those stops where the
/// packets given reach so many times the input parsed.
constexpr uint64_t kReadingsOfTheInput = 8;

/// The streams of one PID among those that a PMT lists.
struct StreamsOfPid {
  uint16_t pid = 0;
  std::vector<TSStreamPIDBase*> streams;
};

}  // namespace

EarlierPackets::EarlierPackets(DTSTransportStream& stream, uint64_t position, std::span<const uint8_t> bytes,
                               uint8_t packet_size)
    : stream_(stream), position_(position), bytes_(bytes), packet_size_(packet_size), current_(position) {
  stream_.AddListener(this);
  stream_.earlier_packets_ = this;
  stream_.earlier_index_.BeginAt(position);
}

EarlierPackets::~EarlierPackets() {
  stream_.earlier_packets_ = nullptr;
  stream_.RemoveListener(this);
}

void EarlierPackets::OnStateChanged(SPL::StreamStateHelper* /*stream*/) {
  if (stream_.GetState() != E_TransportStreamState::kPacket) return;
  const auto* const packet = stream_.GetCurrentItem()->As<SPL_TS::TSPacketHdr>();
  if (!packet) return;
  current_ = packet->GetPosition();
  if (stream_.started_up_) return;
  const uint16_t pid = packet->GetHeader()->GetPID();
  stream_.earlier_index_.Add(pid, current_, stream_.IsNamedForPMT(pid));
}

void EarlierPackets::Feed(std::span<TSStreamPIDBase* const> streams, uint64_t from) const {
  from = std::max(from, position_);
  if (streams.empty() || current_ <= from) return;
  const uint64_t size = std::min<uint64_t>(current_ - position_, bytes_.size());
  const EarlierPacketIndex& index = stream_.earlier_index_;
  std::vector<StreamsOfPid> pids;
  for (TSStreamPIDBase* const stream : streams) {
    // A PID without earlier packets has nothing to give, which a flood of PMTs that list PIDs anew asks of each.
    if (index.PacketsOf(stream->GetPID(), from, position_ + size).empty()) continue;
    const auto pid = std::ranges::find(pids, stream->GetPID(), &StreamsOfPid::pid);
    if (pid != pids.end()) {
      pid->streams.push_back(stream);
    } else {
      pids.push_back({.pid = stream->GetPID(), .streams = {stream}});
    }
  }
  uint64_t& fed = stream_.earlier_bytes_fed_;
  for (const auto& [pid, pid_streams] : pids) {
    const std::span<const EarlierPacketIndex::Packet> packets = index.PacketsOf(pid, from, position_ + size);
    const uint64_t cost = uint64_t{packets.size()} * packet_size_ * pid_streams.size();
    if (fed + cost > kReadingsOfTheInput * current_) continue;
    fed += cost;
    // Each PID with its own continuity, since the streams have not followed it so far.
    SPL_TS::ContinuityTracker continuity;
    std::span<const uint8_t> last;
    SPL::HeaderSlot<SPL_TS::TSPacketHdr> slot;
    slot.header.SetPacketSize(packet_size_);
    for (const EarlierPacketIndex::Packet& earlier : packets) {
      const uint64_t at = index.GetBase() + earlier.GetOffset() - position_;
      const auto available = static_cast<uint32_t>(std::min<uint64_t>(bytes_.size() - at, packet_size_));
      const SPL_TS::TSPacketEvent* const packet = slot.Parse(position_ + at, bytes_.data() + at, available);
      if (!packet || slot.header.HasTransportError()) continue;
      SPL_TS::TSPacketDelivery delivery{.packet = *packet,
                                        .gap = continuity.FindGap(slot.header.GetContinuityCounter())};
      if (slot.header.HasPayload()) {
        const std::span<const uint8_t> payload = SPL_TS::GetPayload(*packet);
        // A packet may be sent twice (ISO/IEC 13818-1, 2.4.3.3); its payload counts once.
        if (!continuity.HasLast() || !std::ranges::equal(payload, last)) {
          continuity.KeepsLast();
          last = payload;
          delivery.has_payload = delivery.has_unit = true;
          delivery.payload_gap = continuity.TakeGap();
          delivery.unit = payload;
        }
      }
      // As a stream that a PMT lists gets a packet live while the PAT names its PID for a PMT: the payload is that
      // table's, not the stream's.
      if (earlier.IsOfPmts()) delivery.has_payload = delivery.has_unit = false;
      for (TSStreamPIDBase* const stream : pid_streams) stream->OnDelivery(delivery);
    }
  }
}

}  // namespace DMX::STREAMS
