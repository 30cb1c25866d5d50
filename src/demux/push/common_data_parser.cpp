// Parsing, and the probes that decide which parser to make. The host's mappings are in stream_mapping.cpp.
#include "demux/push/common_data_parser.h"

#include "demux/push/access_point.h"
#include "demux/push/processors.h"
#include "spl/detect/detect_private_ps.h"
#include "spl/h263/stream_descriptor.h"
#include "spl/ps/detect_pes.h"
#include "spl/pva/stream_descriptor.h"
#include "spl/ss/stream_descriptor.h"
#include "spl/ts/stream_descriptor.h"

namespace DMX {

using enum E_STREAM_TYPE;

namespace {

/// Tries the probe again behind each place where a run of frames broke off, as a later block would: a run may begin
/// behind bytes that are no frame, such as a tag between two frames.
template <class Descriptor>
bool DetectAnyRun(Descriptor& descriptor, const uint8_t* data, uint32_t size, bool check) {
  const uint8_t* const end = data + size;
  for (const uint8_t* start = data;;) {
    if (descriptor.Detect(start, static_cast<uint32_t>(end - start), check)) return true;
    const uint8_t* const broken = descriptor.GetProbeEnd();
    if (!broken || broken <= start || broken >= end) return false;
    start = broken;
  }
}

}  // namespace

void CommonDataParser::ProcessData(int64_t position, const uint8_t* data, uint32_t* size, bool final) {
  if (settling_ && data) [[unlikely]] {
    // Consumes nothing, so that the host offers the bytes again: with more behind them, until they show their kind,
    // or to find their kind anew.
    if (!SettleMappedKind(data, *size, final)) {
      *size = 0;
      return;
    }
  }
  if (processor_) *size = processor_->Process(position, data, *size, final);
}

void CommonDataParser::Reset() {
  type_ = kUnknown;
  packetised_.clear();
  settling_ = false;
  mappings_.clear();
  ResetProcessor();
  bare_tee_.sinks.clear();
  counters_.Clear();
  SetDetectionDone(false);
  start_up_open_ = false;
  video_access_point_.reset();
}

void CommonDataParser::Flush() {
  if (!processor_) return;
  // A transport stream without tables goes on finding its PIDs by their PES headers.
  const bool auto_create = type_ == kTransport && As<TransportProcessor>().GetStream().IsAutoCreateEnabled();
  processor_->Reset();
  if (auto_create) As<TransportProcessor>().GetStream().EnableAutoCreate();
}

HRESULT CommonDataParser::DetectContainer(const uint8_t* data, uint32_t size) {
  video_access_point_.reset();  // each attempt's probes find it anew
  if (DetectTransportStream(data, size) == S_OK) return S_OK;
  if (SPL_PS::DetectPES::DetectProgramStream(data, size) || SPL_PS::DetectPES::DetectPESStream(data, size)) {
    return StartContainer<ProgramProcessor>(kProgram);
  }
  if (SPL_SS::SSSystemStreamDescriptor system; system.DetectPack(data, size) || system.DetectPacket(data, size)) {
    return StartContainer<SystemProcessor>(kSystem);
  }
  return SPL_PVA::PVAStreamDescriptor().Detect(data, size) ? StartContainer<PvaProcessor>(kPva) : S_FALSE;
}

// Detection stays open: a transport stream's start-up says when it is done.
HRESULT CommonDataParser::DetectTransportStream(const uint8_t* data, uint32_t size) {
  SPL_TS::TSStreamDescriptor descriptor;
  if (!descriptor.Detect(data, size)) return S_FALSE;
  auto& processor = Create<TransportProcessor>(kTransport);
  processor.GetParser().SetPacketSize(descriptor.GetPacketSize());
  processor.GetConsumer().SetPacketSize(descriptor.GetPacketSize());
  ConnectTransportStream(true);
  start_up_open_ = true;
  return S_OK;
}

template <class Processor>
HRESULT CommonDataParser::StartContainer(E_STREAM_TYPE type) {
  Create<Processor>(type).GetStream().SetDispatcher(&dispatcher_, true);
  SetDetectionDone(true);
  start_up_open_ = true;
  return S_OK;
}

HRESULT CommonDataParser::DetectAudioElementary(const uint8_t* data, uint32_t size) {
  // Each is found on its first unbroken run of frames, wherever that begins: a glitch in one of the first frames
  // must not cost the stream.
  if (SPL_AC3::AC3StreamDescriptor ac3; DetectAnyRun(ac3, data, size, true)) {
    ac3.variant = SPL::VariantOf(ac3.header);
    return StartBare<Ac3Processor>(kAc3, L"AC3", ac3);
  }
  if (SPL_AAC::AACStreamDescriptor aac; DetectAnyRun(aac, data, size, true)) {
    return StartBare<AacProcessor>(kAac, L"AAC", aac);
  }
  if (SPL_AES::AESStreamDescriptor aes; DetectAnyRun(aes, data, size, true)) {
    return StartBare<MpegAudioProcessor>(kMpegAudio, L"AES", aes);
  }
  return S_FALSE;
}

E_STREAM_TYPE CommonDataParser::ProbeBareAudio(const uint8_t* data, uint32_t size) {
  if (SPL_AC3::AC3StreamDescriptor ac3; DetectAnyRun(ac3, data, size, true)) return kAc3;
  if (SPL_AAC::AACStreamDescriptor aac; DetectAnyRun(aac, data, size, true)) return kAac;
  SPL_AES::AESStreamDescriptor aes;
  return DetectAnyRun(aes, data, size, true) ? kMpegAudio : kUnknown;
}

HRESULT CommonDataParser::DetectVideoElementary(const uint8_t* data, uint32_t size, bool final) {
  video_access_point_.reset();
  // Where a probe has found parameter sets, the output begins with their access unit, and a probe that waits behind
  // them for its picture goes on from there.
  const auto access_point = [&](AccessUnitSyntax syntax, const SPL::BaseStreamDescriptor& descriptor) {
    const std::optional<uint32_t> found = AccessPointOf(syntax, data, size, descriptor.GetProbeEnd());
    if (found && (!video_access_point_ || *found < *video_access_point_)) video_access_point_ = found;
  };
  if (SPL_VES::VESStreamDetector mpeg; mpeg.Detect(data, size, true)) {
    access_point(AccessUnitSyntax::kMpegVideo, mpeg);
    return StartBare<MpegVideoProcessor>(mpeg.sequence_extension.IsValid() ? kMpegVideo : kMpeg1Video, L"VES", mpeg,
                                         mpeg.sequence_header.frame_duration);
  } else if (mpeg.sequence_header.IsValid()) {
    access_point(AccessUnitSyntax::kMpegVideo, mpeg);
  }
  if (SPL_H264::H264StreamDescriptor h264; h264.Detect(data, size, final, false)) {
    video_access_point_.reset();
    access_point(AccessUnitSyntax::kH264, h264);
    return StartBare<H264Processor>(kH264, L"AVC", h264, h264.sps.GetFrameDuration());
  } else if (h264.sps.IsValid()) {
    access_point(AccessUnitSyntax::kH264, h264);
  }
  if (SPL_MPEG4::MPEG4StreamDescriptor mpeg4; mpeg4.Detect(data, size, true)) {
    video_access_point_.reset();
    return StartBare<Mpeg4Processor>(kMpeg4Video, L"MPEG4", mpeg4);
  }
  if (SPL_VC1::VC1StreamDescriptor vc1; vc1.Detect(data, size)) {
    video_access_point_.reset();
    return StartBare<Vc1Processor>(kVc1, L"VC1", vc1, vc1.sequence_layer.GetFrameDuration());
  }
  if (SPL_H263::H263StreamDescriptor h263; h263.Detect(data, size)) {
    video_access_point_.reset();
    return StartBare<H263Processor>(kH263, L"H263", h263);
  }
  if (SPL_HEVC::HEVCDescriptor hevc; hevc.Detect(data, size)) {
    if (!hevc.IsValid()) return E_ABORT;
    video_access_point_.reset();
    access_point(AccessUnitSyntax::kHevc, hevc);
    return StartBare<HevcProcessor>(kHevc, L"HEVC", hevc);
  } else if (hevc.vps.IsValid()) {
    access_point(AccessUnitSyntax::kHevc, hevc);
  }
  return S_FALSE;
}

template <class Processor>
HRESULT CommonDataParser::StartBare(E_STREAM_TYPE type, const wchar_t* name, const auto& descriptor,
                                    int64_t frame_duration) {
  Processor& processor = Create<Processor>(type);
  auto& stream = processor.GetStream();
  // The stream may never repeat the headers that the probe read, so the consumer is told them.
  if constexpr (requires { processor.GetConsumer().SetStreamDescriptor(descriptor); }) {
    processor.GetConsumer().SetStreamDescriptor(descriptor);
  }
  if constexpr (requires { stream.SetFrameDuration(frame_duration); }) stream.SetFrameDuration(frame_duration);
  // A host that wants no output has still been told what the input is.
  stream.Attach(dispatcher_, name, descriptor);
  processor.Reset();
  SetDetectionDone(true);
  return S_OK;
}

STREAMS::DTSTransportStream& CommonDataParser::ConnectTransportStream(bool auto_create) {
  STREAMS::DTSTransportStream& stream = As<TransportProcessor>().GetStream();
  stream.SetDispatcher(&dispatcher_, auto_create);
  stream.SetCounters(&counters_);
  std::scoped_lock lock(stream_types_mutex_);
  stream.SetStreamTypeMap(stream_types_);
  return stream;
}

void CommonDataParser::SetStreamTypeMapping(uint16_t stream_type, uint16_t value) {
  std::scoped_lock lock(stream_types_mutex_);
  stream_types_[stream_type] = static_cast<uint8_t>(value);
}

int64_t CommonDataParser::GetPidCounter(uint16_t pid) const {
  return IfTransport(pid < SPL_TS::kPidCount ? counters_.lost_by_pid[pid].load() : 0);
}

int64_t CommonDataParser::IfTransport(uint64_t count) const {
  return type_ == kTransport ? static_cast<int64_t>(count) : SPL::kNoTime;
}

}  // namespace DMX
