#include "demux/streams/pid_stream.h"

#include <algorithm>
#include <utility>

#include "demux/streams/stream_detector.h"
#include "spl/aac/sampling.h"
#include "spl/detect/detect_streams.h"
#include "standards/mpeg2_ts.h"

namespace DMX::STREAMS {
namespace {

using SPL::ESType;
namespace StreamType = standards::mpeg2_ts::StreamType;

/// What a detector takes beside its probe buffers.
constexpr size_t kDetectorBytes =
    sizeof(DCommonStreamDetector<SPL_PS::PSProgramStream, SPL_PS::PSPESStream, DPSPESStream>);

/// These overrule both the PES stream_id and the PMT's descriptors.
constexpr std::pair<uint8_t, ESType> kDecisiveStreamTypes[] = {
    {StreamType::kAacAdts, ESType::kAacAdts}, {StreamType::kMpeg4Video, ESType::kMpeg4Video},
    {StreamType::kAacLatm, ESType::kAacLatm}, {StreamType::kH264, ESType::kH264},
    {StreamType::kHevc, ESType::kHevc},       {StreamType::kMpeg4Audio, ESType::kAacLatm},
    {StreamType::kAc3, ESType::kAc3},         {StreamType::kLosslessOrLpcm, ESType::kTrueHdOrLpcm},
    {StreamType::kVc1, ESType::kVc1},
};

/// Such a stream may be silent for minutes.
constexpr bool IsSparse(ESType type) {
  using enum ESType;
  return type == kDvbSubtitle || type == kTeletext || type == kSpliceInfo || type == kAit || type == kPgs ||
         type == kDsmcc;
}

}  // namespace

void DTSStreamPID::PrepareStreamId(StreamIdentifier* id) {
  *id = {GetProgramNumber(), id->stream_id, id->sub_stream_id, GetPID(), true};
}

ESType DTSStreamPID::TypeToDetect(const StreamIdentifier& id) const {
  for (const auto& [stream_type, type] : kDecisiveStreamTypes) {
    if (stream_type == GetStreamType()) return type;
  }
  // A stream found by its PES header alone has no signalled codec: only its content can tell.
  const bool signalled = GetRequestedType() != ESType::kAnyVideo && GetRequestedType() != ESType::kAnyAudio;
  if (id.IsVideo()) return signalled ? ESType::kMpegVideo : ESType::kAnyVideo;
  if (id.IsAudio()) return signalled ? ESType::kMpegAudio : ESType::kAnyAudio;
  return GetRequestedType();
}

DTSStreamPID::Detector* DTSStreamPID::CreateStreamForId(const StreamIdentifier& id) {
  Detector* const detector = AdoptNewDetector(id, TypeToDetect(id));
  if (!detector) return nullptr;
  detector->SetPMTDescriptors(GetDescriptors());
  detector->SetAcceptSignalledType(AcceptsSignalledType());
  // One met after start-up counts against the budget of late streams, with the payloads kept for it.
  if (!ProbesNewStreamsOnArrival()) {
    detector->GetDetection().SetProbeBudget(start_up_probes_);
  } else if (budget_) {
    detector->GetDetection().SetProbeBudget(budget_, *this);
  }
  // A detector that believes the PMT decides on its first chunk, also an empty one.
  if (AcceptsSignalledType()) detector->GetDetection().AddData(nullptr, 0, false);
  return detector;
}

void DTSStreamPID::CreateDefaultStream() {
  default_id_ = GetIdentifier();
  // After the start-up, one that believes the PMT makes its stream at once.
  if (ProbesNewStreamsOnArrival() && AcceptsSignalledType()) MakeDefaultDetector();
}

void DTSStreamPID::MakeDefaultDetector() {
  if (!default_id_) return;
  Detector* const detector = CreateStreamForId(*std::exchange(default_id_, std::nullopt));
  if (!detector) return;
  AddDetector(detector);
  // One that believes the PMT has made its stream already.
  if (ProbesNewStreamsOnArrival()) ReleaseSettledDetectors();
}

void DTSStreamPID::EndInput() {
  // A detector that has had no data settles on nothing, unless it needs none.
  if (default_id_) {
    const ESType type = TypeToDetect(*default_id_);
    if (AcceptsSignalledType() || SPL::IsDirectType(type) || type == ESType::kPgs) MakeDefaultDetector();
  }
  const bool awaiting = IsAwaitingLateStream();
  DPSProgramStream::EndInput();
  if (!awaiting) return;
  if (!GetStreams().empty()) return ReplayToNewStream();
  history_.Free();
  Account();
}

bool DTSStreamPID::Feed(const PayloadHistory::Payload& payload) {
  const auto& [position, data, size, starts_packet, discontinuity] = payload;
  if (starts_packet) return feeder_.Start(*this, position, data, size, discontinuity);
  return feeder_.Continue(*this, position, data, size, discontinuity);
}

bool DTSStreamPID::IsAwaitingLateStream() const {
  if (!ProbesNewStreamsOnArrival() || !GetStreams().empty()) return false;
  // Without a detector, the next PES packet makes one.
  return std::ranges::none_of(detectors_, [](const auto& entry) { return entry.second->IsSettled(); });
}

bool DTSStreamPID::FeedWhileProbing(uint64_t position, const uint8_t* data, uint32_t size, bool starts_packet,
                                    bool discontinuity) {
  const PayloadHistory::Payload payload{position, data, size, starts_packet, discontinuity};
  MakeDefaultDetector();
  if (!IsAwaitingLateStream()) return Feed(payload);
  awaited_bytes_ += payload.size;
  if (retry_at_ != 0) {
    if (awaited_bytes_ < retry_at_ || !payload.starts_packet) return true;
    retry_at_ = 0;
  }
  // The probe gets nothing that the history cannot keep: its buffer, a part of what the history holds, is never
  // emptied while the history holds the packets of the data in it.
  const size_t most_bytes =
      IsAtRandomAccessPoint() ? PayloadHistory::kMostBytesOfFirstPicture : PayloadHistory::kMostBytes;
  if (!Claim(history_.GetGrowthFor(payload, most_bytes))) return true;
  if (!history_.Add(payload, GetProbedBytes().first, most_bytes)) {
    // A first picture beyond any decoder's buffer: the stream begins with what it has, rather than at its next random
    // access point.
    if (!SettleOnWhatItHas()) {
      GiveUp();
      return true;
    }
    if (GetStreams().empty()) {
      history_.Free();  // the host has refused the stream
      Account();
      return true;
    }
    ReplayToNewStream();
    Account();
    return Feed(payload);
  }
  probing_ = true;
  const bool taken = Feed(payload);
  probing_ = false;
  if (retry_at_ != 0) {
    // The budget has refused the probe more memory. A later claim of the same payload may have counted this PID
    // again, for memory that goes now.
    ReleaseProbes();
    if (budget_) budget_->Leave(*this, false);
    return taken;
  }
  if (!GetStreams().empty()) {
    ReplayToNewStream();
  } else if (!IsAwaitingLateStream()) {
    history_.Free();  // the host has refused the stream
  } else {
    history_.DropProbed(GetProbedBytes().second);
  }
  Account();
  return taken;
}

std::pair<uint64_t, uint64_t> DTSStreamPID::GetProbedBytes() const {
  if (detectors_.size() != 1) return {0, 0};
  const SPL::DetectStreams& detection = detectors_.begin()->second->GetDetection();
  return {detection.GetStoredBytes(), detection.GetReleasedBytes()};
}

bool DTSStreamPID::Claim(size_t more) { return !budget_ || budget_->Claim(*this, more); }

void DTSStreamPID::Account() {
  if (!budget_) return;
  size_t held = history_.GetHeldBytes();
  if (IsAwaitingLateStream()) {
    for (const auto& [id, detector] : detectors_) held += kDetectorBytes + detector->GetDetection().GetHeldBytes();
  }
  budget_->Update(*this, held);
}

bool DTSStreamPID::IsAtRandomAccessPoint() const {
  return IsAwaitingLateStream() && detectors_.size() == 1 &&
         detectors_.begin()->second->GetDetection().IsAtRandomAccessPoint();
}

bool DTSStreamPID::SettleOnWhatItHas() {
  if (!IsAtRandomAccessPoint()) return false;
  detectors_.begin()->second->GetDetection().Detect(true);
  return !IsAwaitingLateStream();
}

void DTSStreamPID::GiveUp() {
  history_.Free();
  // As long a pause after each attempt, however many came before. A stream at its random access point begins again at
  // its next PES packet, so that it finds the next one.
  retry_at_ = awaited_bytes_ + (IsAtRandomAccessPoint() ? 1 : PayloadHistory::kMostBytes);
  if (budget_) budget_->Leave(*this, true);
  // A probe that has asked for memory is at work still, and goes once its payload is through.
  if (!probing_) ReleaseProbes();
}

void DTSStreamPID::ReleaseProbes() {
  for (auto entry = detectors_.begin(); entry != detectors_.end();) {
    (entry++)->second->Release();  // releasing erases its own entry only
  }
  feeder_.Reset();
}

void DTSStreamPID::AddDetectedStream(SPL_PS::PSPESStream* stream) {
  if (ProbesNewStreamsOnArrival() && GetStreams().empty() && detectors_.size() == 1) {
    first_frame_at_ = detectors_.begin()->second->GetDetection().GetBytesBeforeFirstFrame();
  }
  DPSProgramStream::AddDetectedStream(stream);
}

void DTSStreamPID::ReplayToNewStream() {
  // A PES packet wholly before the first frame holds another codec's, which its PMT listed before under this type.
  history_.DropProbed(std::exchange(first_frame_at_, 0));
  const PayloadHistory history = std::exchange(history_, {});
  if (budget_) budget_->Leave(*this, false);
  // As if the stream had been there from the first kept PES packet on.
  feeder_.Reset();
  DPSProgramStream::Reset();
  history.ForEach([this](const PayloadHistory::Payload& payload) { Feed(payload); });
}

bool DTSStreamPID::IsDetected(bool final) {
  MakeDefaultDetector();
  // Without a detector there is nothing to wait for.
  if (detectors_.empty() || (!final && IsSparse(GetRequestedType()))) return true;
  return DPSProgramStream::IsDetected(final);
}

void DTSStreamPID::Reset() {
  feeder_.Reset();
  history_.Free();  // what follows does not continue it
  awaited_bytes_ = retry_at_ = first_frame_at_ = 0;
  DPSProgramStream::Reset();
  Account();
}

DTSStreamPID::~DTSStreamPID() {
  if (budget_) budget_->Leave(*this, false);
}

void DTSStreamPIDSL::CreateDetectedStreams() {
  const auto& config = content_.decConfigDescr;
  if (config.streamType == SPL_MPEG4::kVisualStream) {
    SPL_H264::H264StreamDescriptor descriptor;
    descriptor.SetAVCDecoderConfig(config.decSpecificInfo.avc);
    CreateOutput(L"H264", kFirstVideoStreamId, descriptor, {0, StreamCategory::kVideo, OutputType::kH264});
  } else if (config.streamType == SPL_MPEG4::kAudioStream) {
    const auto& audio = config.decSpecificInfo.audio;
    const uint8_t channels = SPL_AAC::ChannelCountOf(audio.channelConfiguration);
    SPL_AAC::AACStreamDescriptor descriptor;
    descriptor.SetAudioConfig(audio.samplingFrequency, channels, audio.data.data(),
                              static_cast<uint32_t>(audio.data.size()), /*latm=*/false);
    CreateOutput(L"AAC", kFirstAudioStreamId, descriptor, {0, StreamCategory::kAudio, OutputType::kAac});
  }
}

void DTSStreamPIDSL::CreateOutput(const wchar_t* name, uint8_t stream_id, const SPL::BaseStreamDescriptor& descriptor,
                                  const DispatcherInfo& info) {
  const StreamIdentifier id = GetIdentifier(stream_id);
  if (IDataDispatcherCallback* sink = dispatcher_.CreateOutputStream(name, id, &descriptor, info)) {
    AddDetectedStream(SPL::AllocateRegistered<DPSPESStreamSL>(id, &descriptor, *sink, 0U, content_.slConfigDescr));
  }
}

}  // namespace DMX::STREAMS
