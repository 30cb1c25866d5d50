/*
 * Makes detectors for streams newly met in three container kinds, and adds per-container steps to
 * their parsing. The shared template method needs the dispatcher that SetDispatcher stores; PVA
 * settles the codec first and then goes through it. The program stream also records clock
 * references and may redirect an identifier to a mapped stream.
 */
#include "demux/streams/containers.h"

#include "demux/streams/stream_detector.h"

namespace DMX::STREAMS {

template <class Sys, class ES, class D>
auto Container<Sys, ES, D>::CreateStreamDetector(const StreamIdentifier& id, SPL::ESType requested) -> Detector* {
  // The dispatcher is also null when automatic creation is off, so this test covers that case and
  // guards the dereference below.
  if (!dispatcher_ || requested == SPL::ESType::kNone) return nullptr;
  return SPL::AllocateRegistered<DCommonStreamDetector<Sys, ES, D>>(id, requested, this, *dispatcher_);
}

// The template's method body is visible only here, so each container that the header declares
// extern needs its line.
template class Container<SPL_PS::PSProgramStream, SPL_PS::PSPESStream, DPSPESStream>;
template class Container<SPL_SS::SSSystemStream, SPL_SS::SSESStream, DSSESStream>;
template class Container<SPL_PVA::PVAStream, SPL_PVA::PVAEStream, DStreamEPVA>;

bool DPSProgramStream::OnPackHeader(SPL_PS::PackEvent* event, SPL::SkipInfo* skip) {
  scr_.Widen(event->GetPosition(), event->GetHeader()->system_clock_reference_base);
  return PSProgramStream::OnPackHeader(event, skip);
}

void DPSProgramStream::PrepareStreamId(StreamIdentifier* id) {
  PSProgramStream::PrepareStreamId(id);
  const StreamIdentifier whole(0, kPrivateStream1Id, 0, 0, false);
  // Runs after the base call, since it tests the identifier prepared there. With the whole stream
  // and sub-stream 0x80 mapped, 0x80 keeps its identifier and 0x81 becomes the whole.
  if (id->IsPrivateStream1() && IsMapped(whole) && !IsMapped(*id)) *id = whole;
}

void DSSSystemStream::CreateElementaryParsers(SPL_SS::SSSystemStream* target) const {
  for (const auto& [id, stream] : GetStreams()) {
    const SPL::BaseStreamDescriptor* const codec = stream->GetDescriptor();
    const bool is_mpeg = dynamic_cast<const SPL_VES::VESStreamDetector*>(codec) != nullptr ||
                         dynamic_cast<const SPL_AES::AESStreamDescriptor*>(codec) != nullptr;
    // A null descriptor fails both casts, so such a stream is passed over.
    if (is_mpeg) target->AddDetectedStream(SPL::CreateParserStream<SPL_SS::SSESStream>(id, codec));
  }
}

DStreamPVA::Detector* DStreamPVA::CreateStreamDetector(const StreamIdentifier& id, SPL::ESType requested) {
  if (id.stream_id == SPL_PVA::kVideoStreamId) requested = SPL::ESType::kMpegVideo;
  if (id.stream_id == SPL_PVA::kAudioStreamId) requested = SPL::ESType::kMpegAudio;
  return Container::CreateStreamDetector(id, requested);
}

}  // namespace DMX::STREAMS
