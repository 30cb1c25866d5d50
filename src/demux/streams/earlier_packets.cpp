#include "demux/streams/earlier_packets.h"

#include <algorithm>
#include <memory>

#include "spl/frame/processor.h"
#include "spl/ts/parser.h"

namespace DMX::STREAMS {
namespace {

using SPL_TS::E_TransportStreamState;

/// Hands the packets of the PIDs of the streams that it is given to them, and makes no stream of its own: its tables
/// serve only to tell section PIDs from the others.
class ReplayedTransportStream final : public SPL_TS::TSTransportStream {
 private:
  SPL_TS::TSStreamPIDBase* CreatePIDStreamObject(uint16_t, uint16_t, uint8_t, SPL::ESType,
                                                 const SPL_TS::TSTablePMTDescriptors&) override {
    return nullptr;
  }
};

using ReplayProcessor = SPL::ParserProcessor<SPL_TS::TSTransportStreamParser, SPL_TS::TSTransportStreamParserConsumer,
                                             ReplayedTransportStream>;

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

void EarlierPackets::Feed(std::span<SPL_TS::TSStreamPIDBase* const> streams) const {
  if (streams.empty() || current_ <= position_) return;
  const auto size = static_cast<uint32_t>(std::min<uint64_t>(current_ - position_, bytes_.size()));
  // Its own continuity and repeats, as the streams have not followed the PIDs so far; the outputs are made later from
  // the whole buffer, so what the probes are given here reaches no output.
  const auto replay = std::make_unique<ReplayProcessor>();
  replay->GetParser().SetPacketSize(packet_size_);
  replay->GetConsumer().SetPacketSize(packet_size_);
  for (SPL_TS::TSStreamPIDBase* const stream : streams) replay->GetStream().AddPIDStream(stream);
  replay->Process(position_, bytes_.data(), static_cast<int32_t>(size), false, false);
}

}  // namespace DMX::STREAMS
