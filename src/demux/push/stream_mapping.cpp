// The host's mappings of PIDs and stream ids to outputs of its own.
#include <new>
#include <type_traits>
#include <utility>

#include "demux/log.h"
#include "demux/push/common_data_parser.h"
#include "demux/push/mapped_group.h"
#include "demux/push/processors.h"
#include "demux/streams/pid_stream.h"
#include "demux/streams/raw_pid_stream.h"
#include "spl/h264/stream_descriptor.h"
#include "spl/ps/detect_pes.h"
#include "spl/pva/stream_descriptor.h"
#include "spl/ss/stream_descriptor.h"
#include "spl/ts/stream_descriptor.h"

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
  // A refusal leaves no parser behind, which would fix the kind of an input not yet seen.
  if (content > PidContent::kPayload || pid >= SPL_TS::kPidCount) return E_INVALIDARG;
  settling_ |= !processor_;
  if (!Require<TransportProcessor>(E_STREAM_TYPE::kTransport)) return E_FAIL;

  DTSTransportStream& transport = ConnectTransportStream(false);
  // A host's pin names no programme. One that the PMTs already give joins its programme's time line with its first
  // unit, as a map made while the input runs has no PMT to wait for.
  if (program_number == StreamIdentifier::kUndefinedProgram && content == PidContent::kElementaryStream) {
    for (const auto& [number, pmt] : transport.GetPMTs()) {
      if (!pmt.FindEntry(static_cast<uint16_t>(pid))) continue;
      program_number = number;
      break;
    }
  }
  const StreamIdentifier id(program_number, 0, 0, pid, true);
  // Whole packets are no splice sections to rewrite, whatever the pin's type says.
  const OutputType type = content == PidContent::kPackets ? OutputType::kTransportStream : info.stream_type;
  IDataDispatcherCallback* const sink = dispatcher_.AddStream(id, pin, {0, info.category, type});
  if (!sink) return E_OUTOFMEMORY;
  SPL::BaseRelation* const stream = AddPIDStream(transport, id, content, info, *sink);
  return Register(
      mapping, [stream] { stream->Release(); }, *sink);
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
    case StreamIdContent::kProgramPes:
    case StreamIdContent::kSystemElementaryStream:
      return MapPacketised(pin, {content, whole.stream_id, sub_stream.sub_stream_id, offset}, mapping);
    case StreamIdContent::kPvaElementaryStream: {
      settling_ |= !processor_;
      PvaProcessor* const processor = Require<PvaProcessor>(kPva);
      if (!processor) return E_FAIL;
      IDataDispatcherCallback* const sink =
          dispatcher_.AddStream(whole, pin, {.stream_type = static_cast<OutputType>(kPva)});
      if (!sink) return E_OUTOFMEMORY;
      return Register(mapping, AttachPackets(processor->GetStream(), whole, offset, *sink), *sink);
    }
    case StreamIdContent::kMpegVideoOnly:
      return MapBareVideo<MpegVideoProcessor>(type_ == kMpeg1Video ? kMpeg1Video : kMpegVideo, pin, mapping);
    case StreamIdContent::kH264Only:
      return MapBareVideo<H264Processor>(kH264, pin, mapping);
    case StreamIdContent::kMpeg4VideoOnly:
      return MapBareVideo<Mpeg4Processor>(kMpeg4Video, pin, mapping);
    default:
      break;
  }
  // What only a program stream carries; a refusal makes no parser, which would fix the kind of an input not yet seen.
  if (processor_ && type_ != kProgram) return E_FAIL;
  if (content != StreamIdContent::kProgramPackHeader && content != StreamIdContent::kProgramSystemHeader) {
    return E_INVALIDARG;
  }
  LOG_COMMON(kError, "FAILED hr = 0x%X", static_cast<unsigned>(E_NOTIMPL));
  return E_NOTIMPL;
} catch (const std::bad_alloc&) {
  LOG_COMMON(kError, "FAILED hr = 0x%X", static_cast<unsigned>(E_OUTOFMEMORY));
  return E_OUTOFMEMORY;
}

HRESULT CommonDataParser::MapPacketised(IDemuxerPinOutput* pin, const PacketisedMapping& request,
                                        MappingHandle* mapping) {
  using enum E_STREAM_TYPE;
  if (!processor_) {
    // The host may know the input no better than the platform's names for its contents say: the first bytes settle
    // whether it is a program or an MPEG-1 system stream.
    if (request.content == StreamIdContent::kSystemElementaryStream) {
      Create<SystemProcessor>(kSystem);
    } else {
      Create<ProgramProcessor>(kProgram);
    }
    settling_ = true;
  }
  if (type_ != kProgram && type_ != kSystem) return E_FAIL;
  const StreamIdentifier id = request.IdentifierIn(type_);
  IDataDispatcherCallback* const sink =
      dispatcher_.AddStream(id, pin, {.stream_type = static_cast<OutputType>(type_.load())});
  if (!sink) return E_OUTOFMEMORY;
  const HRESULT result = Register(mapping, AttachPacketised(request, *sink), *sink);
  packetised_.emplace(last_mapping_, PacketisedEntry{request, sink});
  return result;
}

std::function<void()> CommonDataParser::AttachPacketised(const PacketisedMapping& request,
                                                         IDataDispatcherCallback& sink) {
  using enum E_STREAM_TYPE;
  const StreamIdentifier id = request.IdentifierIn(type_);
  const uint32_t offset = request.DataOffset();
  if (type_ == kSystem) return AttachPackets(As<SystemProcessor>().GetStream(), id, offset, sink);
  return AttachPackets(As<ProgramProcessor>().GetStream(), id, offset, sink);
}

bool CommonDataParser::SettleMappedKind(const uint8_t* data, uint32_t size, bool final) {
  using enum E_STREAM_TYPE;
  // Several packs of any container, so that no probe for a bare stream finds one in the packets' payloads first.
  constexpr uint32_t kBytesToSettle = 32'768;
  // A transport stream shows itself in a few packets: PID maps are served from the first of them, and from the
  // start where the host has said what the input is.
  constexpr uint32_t kBytesToShowTransport = 7 * SPL_TS::kPacketSize;
  if (type_ == kTransport &&
      (declared_transport_ || (size >= kBytesToShowTransport && SPL_TS::TSStreamDescriptor().Detect(data, size)))) {
    settling_ = false;
    return true;
  }
  if (size < kBytesToSettle && !final) return false;
  settling_ = false;
  const E_STREAM_TYPE found = ProbeKind(data, size, final);
  const auto is_packetised = [](E_STREAM_TYPE type) { return type == kProgram || type == kSystem; };
  const auto is_mpeg_video = [](E_STREAM_TYPE type) { return type == kMpegVideo || type == kMpeg1Video; };
  if (found == type_ || (is_mpeg_video(found) && is_mpeg_video(type_))) return true;
  // What no probe knows is believed to be what the mappings name: damage, or bytes before the stream, such as a tuner
  // gives at tune-in, show no other kind.
  if (found == kUnknown) return true;
  if (is_packetised(found) && is_packetised(type_)) {
    LOG_COMMON(kInformation, "the mapped stream ids are taken from %s stream",
               found == kProgram ? "a program" : "an MPEG-1 system");
    // The old parser takes its stream objects along; each mapping gets new ones in the new parser.
    if (found == kProgram) {
      Create<ProgramProcessor>(kProgram).GetStream().SetDispatcher(&dispatcher_, false);
    } else {
      Create<SystemProcessor>(kSystem).GetStream().SetDispatcher(&dispatcher_, false);
    }
    for (const auto& [handle, entry] : packetised_)
      mappings_[handle].undo = AttachPacketised(entry.request, *entry.sink);
    return true;
  }
  LOG_COMMON(kError, "the input is of another kind than the PIDs or stream ids mapped name: their mappings are ended");
  mappings_.clear();
  packetised_.clear();
  bare_tee_.sinks.clear();
  ResetProcessor();
  type_ = kUnknown;
  dispatcher_.OnMappingsUnserved();
  return false;
}

E_STREAM_TYPE CommonDataParser::ProbeKind(const uint8_t* data, uint32_t size, bool final) {
  using enum E_STREAM_TYPE;
  // In the order in which detection tries them.
  if (SPL_TS::TSStreamDescriptor().Detect(data, size)) return kTransport;
  if (SPL_PS::DetectPES::DetectProgramStream(data, size) || SPL_PS::DetectPES::DetectPESStream(data, size)) {
    return kProgram;
  }
  if (SPL_SS::SSSystemStreamDescriptor system; system.DetectPack(data, size) || system.DetectPacket(data, size)) {
    return kSystem;
  }
  if (SPL_PVA::PVAStreamDescriptor().Detect(data, size)) return kPva;
  if (const E_STREAM_TYPE audio = ProbeBareAudio(data, size); audio != kUnknown) return audio;
  if (SPL_VES::VESStreamDetector mpeg; mpeg.Detect(data, size, true)) {
    return mpeg.sequence_extension.IsValid() ? kMpegVideo : kMpeg1Video;
  }
  if (SPL_H264::H264StreamDescriptor().Detect(data, size, final, false)) return kH264;
  if (SPL_MPEG4::MPEG4StreamDescriptor().Detect(data, size, true)) return kMpeg4Video;
  return kUnknown;
}

StreamIdentifier CommonDataParser::PacketisedMapping::IdentifierIn(E_STREAM_TYPE type) const {
  // An MPEG-1 system stream's packet headers tell no sub-streams apart.
  const bool sub_stream =
      type == E_STREAM_TYPE::kProgram && content == StreamIdContent::kProgramElementaryStream && data_offset != 0;
  return {0, stream_id, sub_stream ? sub_stream_id : uint8_t{0}, 0, false};
}

uint32_t CommonDataParser::PacketisedMapping::DataOffset() const {
  return content == StreamIdContent::kProgramPes ? 0 : data_offset;
}

template <class Container>
std::function<void()> CommonDataParser::AttachPackets(Container& stream_root, const StreamIdentifier& id,
                                                      uint32_t data_offset, IDataDispatcherCallback& sink) {
  auto* const container = &stream_root;
  using Group = MappedGroup<std::remove_pointer_t<typename Container::StreamMap::mapped_type>>;
  container->SetDispatcher(&dispatcher_, false);
  const auto known = container->GetStreams().find(id);
  auto* group = known != container->GetStreams().end() ? dynamic_cast<Group*>(known->second) : nullptr;
  auto* const stream = AllocateRegistered<typename Container::UnitStreamType>(id, nullptr, sink, data_offset);
  if (!group) {
    try {
      group = AllocateRegistered<Group>(id);
    } catch (...) {
      stream->Release();
      throw;
    }
    container->AddMappedStream(group);
  }
  group->Add(stream);
  return [container, group, stream] {
    stream->Release();
    if (group->IsEmpty()) container->RemoveMappedStream(group);
  };
}

template <class Processor>
HRESULT CommonDataParser::MapBareVideo(E_STREAM_TYPE type, IDemuxerPinOutput* pin, MappingHandle* mapping) {
  settling_ |= !processor_;
  Processor* const processor = Require<Processor>(type);
  if (!processor) return E_FAIL;
  IDataDispatcherCallback* const sink = dispatcher_.AddStream(
      {0, kFirstVideoStreamId, 0, 0, false}, pin, {0, StreamCategory::kVideo, static_cast<OutputType>(type)});
  if (!sink) return E_OUTOFMEMORY;
  auto* const stream = &processor->GetStream();
  bare_tee_.sinks.push_back(sink);
  stream->SetSink(&bare_tee_);
  return Register(
      mapping,
      [this, stream, sink] {
        std::erase(bare_tee_.sinks, sink);
        if (bare_tee_.sinks.empty() && stream->GetSink() == &bare_tee_) stream->SetSink(nullptr);
      },
      *sink);
}

HRESULT CommonDataParser::Register(MappingHandle* mapping, std::function<void()> undo, IDataDispatcherCallback& sink) {
  mappings_.emplace(++last_mapping_, Mapping{std::move(undo), &sink});
  if (mapping) *mapping = last_mapping_;
  SetDetectionDone(true);
  start_up_open_ = false;
  return S_OK;
}

void CommonDataParser::Unmap(MappingHandle mapping) {
  packetised_.erase(mapping);
  if (const auto entry = mappings_.extract(mapping)) {
    entry.mapped().undo();
    dispatcher_.RemoveStream(*entry.mapped().sink);
  }
}

}  // namespace DMX
