/*
 * Cuts each PVA packet down to its elementary stream bytes; for audio that means parsing and
 * removing a PES header as well.
 */
#include "spl/pva/es_stream.h"

#include "spl/ps/pes_packet.h"

namespace SPL_PVA {

bool PVAEStream::OnPacket(PacketEvent* event, SPL::SkipInfo* skip) {
  BeginPacket(*event, skip);
  uint32_t header_size = event->GetHeader()->GetHeaderSize();
  if (event->GetHeader()->stream_id == kAudioStreamId) {
    // Cleared first, so a packet without a PES time stamp does not keep the previous one's.
    pts_ = SPL::kNoTime;
    SPL_PS::PSPesPacket pes;
    // If nothing follows the PVA header, or it does not parse as PES, only the PVA header is cut
    // off.
    if (skip->skip > header_size && pes.Parse(event->GetData() + header_size, skip->skip - header_size, true)) {
      header_size += pes.GetHeaderSize();
      if (pes.HasPTS()) pts_ = static_cast<int64_t>(pes.GetPTS());
    }
  }
  return AnnouncePacket(event, header_size, event->GetPosition());
}

void PVAEStream::Reset() {
  pts_ = SPL::kNoTime;
  PacketStream::Reset();
}

}  // namespace SPL_PVA
