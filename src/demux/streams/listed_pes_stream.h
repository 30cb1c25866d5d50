// What a transport stream and its collaborators ask of a PID's stream objects: which one its PMT lists now, whether
// it carries PES packets, and the audio codec whose frames it takes.
#pragma once

#include <span>
#include <typeinfo>

#include "demux/streams/pid_stream.h"
#include "spl/detect/audio_frames.h"
#include "spl/frame/relation.h"
#include "spl/ts/pid_stream_base.h"

namespace DMX::STREAMS {

/// A stream of PES packets with its node in the relation graph: the same object, known also while it is being
/// destroyed, when `RemoveChild` names it by the node alone.
struct PesStreamNode {
  DTSStreamPID* stream = nullptr;
  SPL::BaseRelation* node = nullptr;
};

/// The stream as one of PES packets, or null. Most streams are of that very class, which one compare of their type
/// tells, where a cast searches the hierarchy: a flood of PMTs that retype their streams lets one go for each entry.
inline DTSStreamPID* AsPesStream(SPL_TS::TSStreamPIDBase& stream) {
  if (typeid(stream) == typeid(DTSStreamPID)) return static_cast<DTSStreamPID*>(&stream);
  return dynamic_cast<DTSStreamPID*>(&stream);
}

/// Of a PID's streams, the one that is not superseded, if it carries PES packets: the stream that the PMT lists now,
/// of one programme. Null where none or several are listed, or the one listed carries other data.
DTSStreamPID* ListedPesStream(std::span<SPL_TS::TSStreamPIDBase* const> streams);
/// The codec of the stream's output, or `kNone`.
SPL::Framed CodecOf(const DTSStreamPID& stream);
/// The codec of the stream's output, or, until it has one, the codec that its PMT gives it.
SPL::Framed ExpectedCodecOf(const DTSStreamPID& stream);

}  // namespace DMX::STREAMS
