/*
 * Picks the one current PES stream of a PID and tells its audio codec, from its output if there is
 * one and otherwise from what the PMT requested.
 */
#include "demux/streams/listed_pes_stream.h"

#include "spl/detect/detect_streams.h"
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
    // Returning at once matters: with null kept, a later stream would pass for the only one.
    if (!listed) return nullptr;
  }
  return listed;
}

Framed CodecOf(const DTSStreamPID& stream) {
  if (stream.GetStreams().size() != 1) return Framed::kNone;
  return SPL::CodecOf(stream.GetStreams().begin()->second->GetDescriptor());
}

Framed ExpectedCodecOf(const DTSStreamPID& stream) {
  // An existing output decides, even when its codec comes out as kNone.
  if (!stream.GetStreams().empty()) return CodecOf(stream);
  const SPL::DetectStreams::Codec* const row = SPL::DetectStreams::RowOf(stream.GetRequestedType());
  if (!row) return Framed::kNone;
  // The stream_type tells AC-3 from E-AC-3 where the kind does not.
  if (row->framed == Framed::kAc3OrEac3 && stream.GetStreamType() == StreamType::kAc3) return Framed::kAc3;
  if (row->framed == Framed::kAc3OrEac3 && stream.GetStreamType() == StreamType::kEac3) return Framed::kEac3;
  // With any other stream_type the combined AC-3 or E-AC-3 value is returned as it is.
  return row->framed;
}

}  // namespace DMX::STREAMS
