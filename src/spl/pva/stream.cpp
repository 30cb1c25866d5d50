#include "spl/pva/stream.h"

namespace SPL_PVA {

bool PVAStream::OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) {
  return SPL::DispatchEvent(this, event, skip, &PVAStream::OnPacket);
}

bool PVAStream::OnPacket(PacketEvent* event, SPL::SkipInfo* skip) {
  Announce(E_PVAStreamState::kPacket, event);
  const StreamIdentifier id(0, event->GetHeader()->stream_id, 0, 0, false);
  current_ = SelectStream(FindStream(id), id);
  // "AV" is a weak sync word. An id that nobody wants may be a false one, whose length must not be trusted.
  return !current_ || Route(current_, event, skip);
}

PVAStream::Detector* PVAStream::CreateStreamForId(const StreamIdentifier& id) {
  if (id.stream_id == kVideoStreamId) return AdoptNewDetector(id, SPL::ESType::kMpegVideo);
  return AdoptNewDetector(id, id.stream_id == kAudioStreamId ? SPL::ESType::kMpegAudio : SPL::ESType::kNone);
}

}  // namespace SPL_PVA
