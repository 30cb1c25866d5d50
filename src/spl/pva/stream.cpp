/*
 * Sorts PVA packets by stream_id into elementary streams. OnEvent dispatches to OnPacket, which
 * announces the packet, selects its stream as the current one and routes the event there.
 * CreateStreamForId and CreateStreamDetector supply the detector for an id, while CopyStreamsTo
 * sets up another container from the streams already identified here.
 */
#include "spl/pva/stream.h"

#include "spl/detect/common_stream_detector.h"

namespace SPL_PVA {

bool PVAStream::OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) {
  return SPL::DispatchEvent(this, event, skip, &PVAStream::OnPacket);
}

bool PVAStream::OnPacket(PacketEvent* event, SPL::SkipInfo* skip) {
  Announce(E_PVAStreamState::kPacket, event);
  // Only stream_id varies, so packets with the same one share a stream.
  const StreamIdentifier id(0, event->GetHeader()->stream_id, 0, 0, false);
  current_ = SelectStream(FindStream(id), id);
  // "AV" is a weak sync word. An id that nobody wants may be a false one, whose length must not be trusted.
  return !current_ || Route(current_, event, skip);
}

PVAStream::Detector* PVAStream::CreateStreamForId(const StreamIdentifier& id) {
  if (id.stream_id == kVideoStreamId) return AdoptNewDetector(id, SPL::ESType::kMpegVideo);
  return AdoptNewDetector(id, id.stream_id == kAudioStreamId ? SPL::ESType::kMpegAudio : SPL::ESType::kNone);
}

PVAStream::Detector* PVAStream::CreateStreamDetector(const StreamIdentifier& id, SPL::ESType requested) {
  return SPL::AllocateRegistered<SPL::CommonStreamDetector<PVAStream, PVAEStream>>(id, this, requested);
}

void PVAStream::CopyStreamsTo(PVAStream* target) {
  for (const auto& [id, stream] : GetStreams()) {
    const SPL::BaseStreamDescriptor* const descriptor = stream->GetDescriptor();
    // A cast of a null descriptor gives null, so a stream without a descriptor is left out like
    // one of another type.
    if (dynamic_cast<const SPL_VES::VESStreamDetector*>(descriptor) ||
        dynamic_cast<const SPL_AES::AESStreamDescriptor*>(descriptor)) {
      target->AddDetectedStream(SPL::CreateParserStream<PVAEStream>(id, descriptor));
    }
  }
}

}  // namespace SPL_PVA
