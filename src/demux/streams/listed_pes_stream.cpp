#include "demux/streams/listed_pes_stream.h"

#include "standards/mpeg2_ts.h"

namespace DMX::STREAMS {

namespace StreamType = standards::mpeg2_ts::StreamType;

using SPL::Framed;

DTSStreamPID* ListedPesStream(std::span<SPL_TS::TSStreamPIDBase* const> streams) {
  DTSStreamPID* listed = nullptr;
  for (SPL_TS::TSStreamPIDBase* const stream : streams) {
    if (stream->IsSuperseded()) continue;
    if (listed) return nullptr;  // of two programmes
    listed = AsPesStream(*stream);
    if (!listed) return nullptr;
  }
  return listed;
}

Framed CodecOf(const DTSStreamPID& stream) {
  if (stream.GetStreams().size() != 1) return Framed::kNone;
  return SPL::CodecOf(stream.GetStreams().begin()->second->GetDescriptor());
}

Framed ExpectedCodecOf(const DTSStreamPID& stream) {
  if (!stream.GetStreams().empty()) return CodecOf(stream);
  switch (stream.GetRequestedType()) {
    case SPL::ESType::kMpegAudio:
      return Framed::kMpegAudio;
    case SPL::ESType::kAc3:
      if (stream.GetStreamType() == StreamType::kAc3) return Framed::kAc3;
      return stream.GetStreamType() == StreamType::kEac3 ? Framed::kEac3 : Framed::kAc3OrEac3;
    case SPL::ESType::kDts:
      return Framed::kDts;
    case SPL::ESType::kAacAdts:
      return Framed::kAacAdts;
    default:
      return Framed::kNone;
  }
}

}  // namespace DMX::STREAMS
