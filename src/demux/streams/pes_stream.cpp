#include "demux/streams/pes_stream.h"

#include "spl/mpeg4/sync_layer.h"

namespace DMX::STREAMS {

bool DPSPESStream::OnPacket(PacketEvent* event, SPL::SkipInfo* skip) {
  if (!PSPESStream::OnPacket(event, skip)) return false;
  BeginUnit(*event->GetHeader());
  unit_.sync_point = event->IsUnitStart();
  if (TakePayload()) DeliverTaken(Processing());
  return true;
}

bool DPSPESStream::OnData(uint64_t position, const uint8_t* data, uint32_t size, SPL::SkipInfo* skip,
                          bool discontinuity) {
  // Past UnitStream::OnData, which would send the payload before it is processed.
  // NOLINTNEXTLINE(bugprone-parent-virtual-call)
  if (!PSPESStream::OnData(position, data, size, skip, discontinuity)) return false;
  if (TakePayload()) DeliverTaken(Processing());
  return true;
}

bool DPSPESStreamSL::OnPacket(PacketEvent* event, SPL::SkipInfo* skip) {
  // Past DPSPESStream::OnPacket: the times come from the sync layer header, not from the PES header.
  if (!PSPESStream::OnPacket(event, skip)) return false;  // NOLINT(bugprone-parent-virtual-call)
  BeginUnit(SPL::kNoTime, SPL::kNoTime);
  SPL_MPEG4::MPEG4HdrSyncLayer header;
  if (!TakePayload() || !header.Parse({unit_.data, unit_.size}, config_)) {
    DropPacket();
    return true;
  }
  unit_.position = static_cast<int64_t>(event->GetPosition());
  unit_.data += header.header_length;
  unit_.size -= header.header_length;
  unit_.sync_point = event->IsUnitStart();
  if (header.compositionTimeStampFlag) unit_.pts = config_.ToReferenceTime(header.compositionTimeStamp);
  if (unit_.size != 0) Send();
  return true;
}

}  // namespace DMX::STREAMS
