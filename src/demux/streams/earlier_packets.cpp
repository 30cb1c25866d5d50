#include "demux/streams/earlier_packets.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "spl/frame/processor.h"
#include "spl/ts/continuity.h"
#include "spl/ts/parser.h"

namespace DMX::STREAMS {
namespace {

using SPL_TS::E_TransportStreamState;
using SPL_TS::TSStreamPIDBase;

/// A flood of PMTs, each with streams of its own, would read the buffer again for each: the packets read again stay
/// within so many times the buffer that is parsed.
constexpr uint64_t kReadingsOfTheBuffer = 8;

/// Hands the packets of the streams' PIDs to them as the transport stream would: each PID with its own continuity,
/// since the streams have not followed it so far, and a repeated payload given once.
class EarlierPacketsReader final : public SPL::BaseEventConsumer {
 public:
  void Add(TSStreamPIDBase* stream) {
    const auto pid = std::ranges::find(pids_, stream->GetPID(), &PID::pid);
    if (pid != pids_.end()) return pid->streams.push_back(stream);
    pids_.push_back({.pid = stream->GetPID(), .streams = {stream}});
  }

  bool OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) override {
    SPL_TS::TSPacketEvent* const packet = event->As<SPL_TS::TSPacketHdr>();
    if (!packet) return false;
    const SPL_TS::TSPacketHdr& header = *packet->GetHeader();
    skip->skip = header.GetPacketSize();
    if (header.HasTransportError()) return false;
    const auto pid = std::ranges::find(pids_, header.GetPID(), &PID::pid);
    if (pid == pids_.end()) return true;
    SPL_TS::TSPacketDelivery delivery{.packet = *packet, .gap = pid->continuity.FindGap(header.GetContinuityCounter())};
    if (header.HasPayload()) {
      const std::span<const uint8_t> payload = SPL_TS::GetPayload(*packet);
      // A packet may be sent twice (ISO/IEC 13818-1, 2.4.3.3); its payload counts once.
      if (!pid->continuity.HasLast() || !std::ranges::equal(payload, pid->last)) {
        pid->continuity.KeepsLast();
        pid->last = payload;  // in the detection buffer, which outlives the reading
        delivery.has_payload = delivery.has_unit = true;
        delivery.payload_gap = pid->continuity.TakeGap();
        delivery.unit = payload;
      }
    }
    for (TSStreamPIDBase* const stream : pid->streams) stream->OnDelivery(delivery);
    return true;
  }
  bool OnData(uint64_t, const uint8_t*, uint32_t, SPL::SkipInfo*, bool) override { return true; }
  void Reset() override {}
  void Release() {}
  void ReleaseBuffers() {}

 private:
  struct PID {
    uint16_t pid = 0;
    std::vector<TSStreamPIDBase*> streams;
    SPL_TS::ContinuityTracker continuity;
    std::span<const uint8_t> last;
  };

  std::vector<PID> pids_;
};

using EarlierPacketsProcessor = SPL::ParserProcessor<SPL_TS::TSTransportStreamParser,
                                                     SPL_TS::TSTransportStreamParserConsumer, EarlierPacketsReader>;

}  // namespace

EarlierPackets::EarlierPackets(DTSTransportStream& stream, uint64_t position, std::span<const uint8_t> bytes,
                               uint8_t packet_size)
    : stream_(stream), position_(position), bytes_(bytes), packet_size_(packet_size), current_(position) {
  stream_.AddListener(this);
  stream_.earlier_packets_ = this;
}

EarlierPackets::~EarlierPackets() {
  stream_.earlier_packets_ = nullptr;
  stream_.RemoveListener(this);
}

void EarlierPackets::OnStateChanged(SPL::StreamStateHelper* /*stream*/) {
  if (stream_.GetState() != E_TransportStreamState::kPacket) return;
  if (const auto* const packet = stream_.GetCurrentItem()->As<SPL_TS::TSPacketHdr>()) current_ = packet->GetPosition();
}

void EarlierPackets::Feed(std::span<TSStreamPIDBase* const> streams) const {
  if (streams.empty() || current_ <= position_) return;
  const uint64_t size = std::min<uint64_t>(current_ - position_, bytes_.size());
  uint64_t& read = stream_.earlier_bytes_read_;
  if (read + size > kReadingsOfTheBuffer * size) return;
  read += size;
  const auto processor = std::make_unique<EarlierPacketsProcessor>();
  processor->GetParser().SetPacketSize(packet_size_);
  processor->GetConsumer().SetPacketSize(packet_size_);
  for (TSStreamPIDBase* const stream : streams) processor->GetStream().Add(stream);
  processor->Process(position_, bytes_.data(), static_cast<int32_t>(size), false, false);
}

}  // namespace DMX::STREAMS
