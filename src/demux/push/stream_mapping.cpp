// The host's mappings of PIDs and stream ids to outputs of its own.
#include <new>
#include <type_traits>
#include <utility>

#include "demux/log.h"
#include "demux/push/common_data_parser.h"
#include "demux/push/processors.h"
#include "demux/streams/pid_stream.h"
#include "demux/streams/raw_pid_stream.h"

namespace DMX {
namespace {

using namespace STREAMS;
using SPL::AllocateRegistered;

/// A PID of sections belongs to no programme.
constexpr uint32_t kSectionProgram = 0xFFFF;

SPL::BaseRelation* AddPIDStream(DTSTransportStream& transport, const StreamIdentifier& id, PidContent content,
                                const DispatcherInfo& info, IDataDispatcherCallback& sink) {
  const auto pid = static_cast<uint16_t>(id.pid);
  if (content != PidContent::kElementaryStream) {
    const uint32_t program = content == PidContent::kSections ? kSectionProgram : id.program_number;
    return transport.Adopt(AllocateRegistered<DTSStreamPIDTS>(pid, program, sink, content));
  }
  if (DTSStreamPIDForwarded::Carries(info.stream_type)) {
    return transport.Adopt(
        AllocateRegistered<DTSStreamPIDForwarded>(sink, pid, StreamIdentifier::kUndefinedProgram, info.stream_type));
  }
  auto* stream = transport.Adopt(AllocateRegistered<DTSStreamPID>(pid, id.program_number, 0, SPL::ESType::kNone));
  stream->AddDetectedStream(AllocateRegistered<DPSPESStream>(id, nullptr, sink, info.data_offset));
  return stream;
}

}  // namespace

template <class Processor>
Processor* CommonDataParser::Require(E_STREAM_TYPE type) {
  if (!processor_) Create<Processor>(type);
  return type_ == type ? &As<Processor>() : nullptr;
}

HRESULT CommonDataParser::MapPID(IDemuxerPinOutput* pin, uint32_t pid, uint32_t program_number, PidContent content,
                                 const DispatcherInfo& info, MappingHandle* mapping) try {
  if (!Require<TransportProcessor>(E_STREAM_TYPE::kTransport)) return E_FAIL;
  if (content > PidContent::kPayload || pid >= SPL_TS::kPidCount) return E_INVALIDARG;

  const StreamIdentifier id(program_number, 0, 0, pid, true);
  // Whole packets are no splice sections to rewrite, whatever the pin's type says.
  const OutputType type = content == PidContent::kPackets ? OutputType::kTransportStream : info.stream_type;
  IDataDispatcherCallback* const sink = dispatcher_.AddStream(id, pin, {0, info.category, type});
  if (!sink) return E_OUTOFMEMORY;
  SPL::BaseRelation* const stream = AddPIDStream(ConnectTransportStream(false), id, content, info, *sink);
  return Register(mapping, [stream] { stream->Release(); });
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}

HRESULT CommonDataParser::MapStreamId(IDemuxerPinOutput* pin, uint32_t stream_id, StreamIdContent content,
                                      uint8_t sub_stream_id, int32_t data_offset, MappingHandle* mapping) try {
  using enum E_STREAM_TYPE;
  if (data_offset < 0) return E_INVALIDARG;
  const auto offset = static_cast<uint32_t>(data_offset);
  const StreamIdentifier whole(0, static_cast<uint8_t>(stream_id), 0, 0, false);
  const StreamIdentifier sub_stream(0, whole.stream_id, offset != 0 ? sub_stream_id : 0, 0, false);

  switch (content) {
    case StreamIdContent::kProgramElementaryStream:
      return MapPackets<ProgramProcessor>(kProgram, pin, sub_stream, offset, mapping);
    case StreamIdContent::kProgramPes:
      return MapPackets<ProgramProcessor>(kProgram, pin, whole, 0, mapping);
    case StreamIdContent::kSystemElementaryStream:
      // Its packet headers tell no sub-streams apart.
      return MapPackets<SystemProcessor>(kSystem, pin, whole, offset, mapping);
    case StreamIdContent::kPvaElementaryStream:
      return MapPackets<PvaProcessor>(kPva, pin, whole, offset, mapping);
    case StreamIdContent::kMpegVideoOnly:
      return MapBareVideo<MpegVideoProcessor>(kMpegVideo, pin, mapping);
    case StreamIdContent::kH264Only:
      return MapBareVideo<H264Processor>(kH264, pin, mapping);
    case StreamIdContent::kMpeg4VideoOnly:
      return MapBareVideo<Mpeg4Processor>(kMpeg4Video, pin, mapping);
    default:
      break;
  }
  if (!Require<ProgramProcessor>(kProgram)) return E_FAIL;
  if (content != StreamIdContent::kProgramPackHeader && content != StreamIdContent::kProgramSystemHeader) {
    return E_INVALIDARG;
  }
  LOG_COMMON(kError, "FAILED hr = 0x%X", static_cast<unsigned>(E_NOTIMPL));
  return E_NOTIMPL;
} catch (const std::bad_alloc&) {
  LOG_COMMON(kError, "FAILED hr = 0x%X", static_cast<unsigned>(E_OUTOFMEMORY));
  return E_OUTOFMEMORY;
}

template <class Processor>
HRESULT CommonDataParser::MapPackets(E_STREAM_TYPE type, IDemuxerPinOutput* pin, const StreamIdentifier& id,
                                     uint32_t data_offset, MappingHandle* mapping) {
  Processor* const processor = Require<Processor>(type);
  if (!processor) return E_FAIL;
  IDataDispatcherCallback* const sink = dispatcher_.AddStream(id, pin, {.stream_type = static_cast<OutputType>(type)});
  if (!sink) return E_OUTOFMEMORY;
  auto* const container = &processor->GetStream();
  using Stream = typename std::remove_pointer_t<decltype(container)>::UnitStreamType;
  Stream* const stream = AllocateRegistered<Stream>(id, nullptr, *sink, data_offset);
  container->SetDispatcher(&dispatcher_, false);
  container->AddMappedStream(stream);
  return Register(mapping, [container, stream] { container->RemoveMappedStream(stream); });
}

template <class Processor>
HRESULT CommonDataParser::MapBareVideo(E_STREAM_TYPE type, IDemuxerPinOutput* pin, MappingHandle* mapping) {
  Processor* const processor = Require<Processor>(type);
  if (!processor) return E_FAIL;
  IDataDispatcherCallback* const sink = dispatcher_.AddStream(
      {0, kFirstVideoStreamId, 0, 0, false}, pin, {0, StreamCategory::kVideo, static_cast<OutputType>(type)});
  if (!sink) return E_OUTOFMEMORY;
  auto* const stream = &processor->GetStream();
  stream->SetSink(sink);
  return Register(mapping, [stream, sink] {
    if (stream->GetSink() == sink) stream->SetSink(nullptr);
  });
}

HRESULT CommonDataParser::Register(MappingHandle* mapping, std::function<void()> undo) {
  mappings_.emplace(++last_mapping_, std::move(undo));
  if (mapping) *mapping = last_mapping_;
  detection_done_ = true;
  start_up_open_ = false;
  return S_OK;
}

void CommonDataParser::Unmap(MappingHandle mapping) {
  if (const auto entry = mappings_.extract(mapping)) entry.mapped()();
}

}  // namespace DMX
