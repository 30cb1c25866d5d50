/*
 * Strips two nested headers from a PES packet, first the PES header and then the sync layer
 * header, so that what gets announced is bare access unit data. OnPacket handles the first bytes
 * and leaves in `unread_` whether OnData may deliver the rest or must pass over it.
 */
#include "spl/mpeg4/sl_stream.h"

#include "spl/mpeg4/sync_layer.h"

namespace SPL_PS {

bool PSPESStreamSL::OnPacket(PesEvent* event, SPL::SkipInfo* skip) {
  if (!ParsePacketHeader(event, skip)) return false;
  const uint32_t pes_header_size = event->GetHeader()->GetHeaderSize();
  tracker_.CutHeader(*event, pes_header_size, event->GetPosition() + pes_header_size);
  SPL::BaseEvent& payload = GetPayload();
  // Set ahead of the early returns, so that a packet without payload or with an unreadable header
  // has its later bytes passed over.
  unread_ = true;
  if (payload.GetSize() == 0) return false;

  SPL_MPEG4::MPEG4HdrSyncLayer header;
  const bool parsed = header.Parse({payload.GetData(), payload.GetSize()}, config_);
  // A failed parse cuts the whole payload. A header of 5 bytes moves position and data on by 5 and
  // takes 5 off the size.
  const uint32_t cut = parsed ? header.header_length : payload.GetSize();
  payload.Set(payload.GetPosition() + cut, payload.GetData() + cut, payload.GetSize() - cut, payload.IsDiscontinuity());
  composition_time_ = SPL::kNoTime;
  if (!parsed) return true;
  unread_ = false;

  if (header.compositionTimeStampFlag) composition_time_ = config_.ToReferenceTime(header.compositionTimeStamp);
  Announce(E_PESStreamState::kPacketHeader, event);
  return AnnouncePayload();
}

bool PSPESStreamSL::OnData(uint64_t position, const uint8_t* data, uint32_t size, SPL::SkipInfo* skip,
                           bool discontinuity) {
  if (unread_) {
    // The bytes behind a header that could not be read are no access unit data: pass over them.
    if (GetId().is_ts) {
      tracker_.ContinueDelimited(position, data, size, skip, discontinuity);
    } else if (!tracker_.Continue(position, data, size, skip, discontinuity)) {
      return false;
    }
  } else if (!PSPESStream::OnData(position, data, size, skip, discontinuity)) {
    return false;
  }
  discontinuity_pending_ |= discontinuity;
  return true;
}

void PSPESStreamSL::Reset() {
  discontinuity_pending_ = true;
  unread_ = false;
  PSPESStream::Reset();
}

}  // namespace SPL_PS
