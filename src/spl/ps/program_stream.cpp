/*
 * Sorts the packets of a program stream into elementary streams. Pack and system headers are only
 * announced; a PES packet is also given an identifier, matched to a stream and routed there, and a
 * stream is made if none fits. The remaining methods create detectors for streams of unknown type
 * and copy the streams found to another program stream.
 */
#include "spl/ps/program_stream.h"

#include "spl/detect/common_stream_detector.h"

namespace SPL_PS {
namespace {

using SPL::ESType;

/// The number's all-ones forms stand for "not known yet".
bool IsUndefinedProgram(uint32_t program) {
  return program == StreamIdentifier::kUndefinedProgram || program == 0xFFFF || program == 0x7FFF;
}

ESType RequestedTypeFor(const StreamIdentifier& id) {
  constexpr uint8_t kVc1StreamId = 0xEA;
  // Must precede IsVideo(), as 0xEA lies in the video range 0xE0 to 0xEF and would give kAnyVideo.
  if (id.is_ts && id.stream_id == kVc1StreamId) return ESType::kVc1;
  if (id.IsVideo()) return ESType::kAnyVideo;
  if (id.IsAudio()) return ESType::kAnyAudio;
  // Ids from a transport stream stop here and never get one of the private or padding types.
  if (id.is_ts) return ESType::kNone;
  if (id.IsPrivateStream1()) return ESType::kPrivateStream1;
  if (id.IsPrivateStream2()) return ESType::kPrivateStream2;
  return id.IsPadding() ? ESType::kPadding : ESType::kNone;
}

template <class Descriptor>
bool Is(const SPL::BaseStreamDescriptor* descriptor) {
  // A null descriptor gives false, and a class derived from Descriptor gives true.
  return dynamic_cast<const Descriptor*>(descriptor) != nullptr;
}

/// The bytes of each payload that stand before what the codec's parser reads.
uint32_t HeadSize(const StreamIdentifier& id, const SPL::BaseStreamDescriptor* descriptor) {
  if (id.is_ts) return 0;
  // AC-3 is known by its id alone, the PCM kinds only by their descriptor.
  if (id.IsAC3()) return SPL::kAudioSubStreamHeaderSize;
  const bool is_pcm = Is<SPL_LPCM::LPCMStreamDescriptor>(descriptor) || Is<SPL_AES3::AES3StreamDescriptor>(descriptor);
  return is_pcm ? SPL::kSubStreamIdSize : 0;
}

}  // namespace

bool PSProgramStream::OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) {
  return SPL::DispatchEvent(this, event, skip, &PSProgramStream::OnPESPacket, &PSProgramStream::OnPackHeader,
                            &PSProgramStream::OnSystemHeader);
}

bool PSProgramStream::OnPackHeader(PackEvent* event, SPL::SkipInfo* /*skip*/) {
  Announce(E_ProgramStreamState::kPackHeader, event);
  return true;
}

bool PSProgramStream::OnSystemHeader(SystemHeaderEvent* event, SPL::SkipInfo* /*skip*/) {
  Announce(E_ProgramStreamState::kSystemHeader, event);
  return true;
}

bool PSProgramStream::OnPESPacket(PesEvent* event, SPL::SkipInfo* skip) {
  Announce(E_ProgramStreamState::kPacket, event);
  StreamIdentifier id(0, event->GetHeader()->stream_id, event->GetHeader()->sub_stream_id, 0, false);
  PrepareStreamId(&id);

  PSPESStream* stream = FindStream(id);
  // A stream that came from a transport stream before its program was known takes the number from
  // this packet's id and keeps the rest of its own.
  if (stream && stream->GetId().is_ts && IsUndefinedProgram(stream->GetId().program_number)) {
    StreamIdentifier completed = stream->GetId();
    completed.program_number = id.program_number;
    stream->SetId(completed);
  }
  // The result replaces the stream that was found, so a null here, not one from FindStream, leads
  // to a new stream.
  stream = SelectStream(stream, id);
  if (!stream) {
    stream = SPL::AllocateRegistered<PSPESStream>(id);
    AddDetectedStream(stream);
  }
  current_ = stream;
  return Route(stream, event, skip);
}

void PSProgramStream::PrepareStreamId(StreamIdentifier* id) {
  *id = {0, id->stream_id, id->sub_stream_id, 0, false};
  // Private stream 1 keeps its sub-stream id, because several streams share stream id 0xBD and
  // only that byte tells them apart.
  if (!id->IsPrivateStream1()) MergeSubStreams(id);
}

PSProgramStream::Detector* PSProgramStream::CreateStreamForId(const StreamIdentifier& id) {
  return AdoptNewDetector(id, RequestedTypeFor(id));
}

PSProgramStream::Detector* PSProgramStream::CreateStreamDetector(const StreamIdentifier& id, ESType requested) {
  return SPL::AllocateRegistered<SPL::CommonStreamDetector<PSProgramStream, PSPESStream>>(id, this, requested);
}

void PSProgramStream::AddStreamDetector(const StreamIdentifier& id, ESType requested) {
  // A second call for the same id changes nothing, not even current_.
  if (detectors_.contains(id)) return;
  // The qualified name pins the call to this class, so an override in a derived class is not used.
  Detector* const detector = PSProgramStream::CreateStreamDetector(id, requested);
  AddChild(detector);
  AddDetector(detector);
  current_ = detector;
}

// The target gets new stream objects with the same ids and descriptors, and this object keeps its
// own. DTS streams become plain PES streams; the others are created with a parser, which is told
// how many bytes to pass over at the head of each payload.
void PSProgramStream::CopyStreamsTo(PSProgramStream* target) {
  for (const auto& [key, stream] : GetStreams()) {
    const StreamIdentifier& id = stream->GetId();
    const SPL::BaseStreamDescriptor* const descriptor = stream->GetDescriptor();
    target->AddDetectedStream(Is<SPL_DTS::DTSStreamDescriptor>(descriptor)
                                  ? SPL::AllocateRegistered<PSPESStream>(id, descriptor)
                                  : SPL::CreateParserStream<PSPESStream>(id, descriptor, HeadSize(id, descriptor)));
  }
}

}  // namespace SPL_PS
