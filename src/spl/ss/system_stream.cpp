/*
 * Distributes the events of an MPEG-1 system stream. OnEvent dispatches by header type: pack and
 * system headers are only announced, while a packet is also routed to the stream selected for its
 * identifier. PrepareStreamId settles that identifier, and CreateStreamForId decides which
 * identifiers are given a detector.
 */
#include "spl/ss/system_stream.h"

#include "spl/detect/common_stream_detector.h"

namespace SPL_SS {

bool SSSystemStream::OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) {
  return SPL::DispatchEvent(this, event, skip, &SSSystemStream::OnPacket, &SSSystemStream::OnPackHeader,
                            &SSSystemStream::OnSystemHeader);
}

bool SSSystemStream::OnPackHeader(PackEvent* event, SPL::SkipInfo* /*skip*/) {
  Announce(E_SystemStreamState::kPackHeader, event);
  return true;
}

bool SSSystemStream::OnSystemHeader(SystemHeaderEvent* event, SPL::SkipInfo* /*skip*/) {
  Announce(E_SystemStreamState::kSystemHeader, event);
  return true;
}

bool SSSystemStream::OnPacket(PacketEvent* event, SPL::SkipInfo* skip) {
  Announce(E_SystemStreamState::kPacket, event);
  StreamIdentifier id(0, event->GetHeader()->stream_id, 0, 0, false);
  // Has to come before FindStream, so that lookup and creation use the same identifier.
  PrepareStreamId(&id);
  return Route(SelectStream(FindStream(id), id), event, skip);
}

void SSSystemStream::PrepareStreamId(StreamIdentifier* id) {
  *id = {0, id->stream_id, id->sub_stream_id, 0, false};
  // Runs on an identifier whose other parts were just reset, so leftovers from the caller cannot
  // split one stream into several.
  MergeSubStreams(id);
}

SSSystemStream::Detector* SSSystemStream::CreateStreamForId(const StreamIdentifier& id) {
  // The identifier tells only video from audio, so detection is asked for any format of that kind.
  if (id.IsVideo()) return AdoptNewDetector(id, SPL::ESType::kAnyVideo);
  return id.IsAudio() ? AdoptNewDetector(id, SPL::ESType::kAnyAudio) : nullptr;
}

SSSystemStream::Detector* SSSystemStream::CreateStreamDetector(const StreamIdentifier& id, SPL::ESType requested) {
  return SPL::AllocateRegistered<SPL::CommonStreamDetector<SSSystemStream, SSESStream>>(id, this, requested);
}

}  // namespace SPL_SS
