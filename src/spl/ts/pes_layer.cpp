/*
 * Decides which codec a detector should look for in each PES stream of one PID, and makes that
 * detector. SetIdentity and SetDescriptors leave the PMT's facts in members, which
 * CreateStreamForId reads when a stream id needs a detector, so they have to be set before that
 * call.
 */
#include "spl/ts/pes_layer.h"

#include <utility>

#include "standards/mpeg2_ts.h"

namespace SPL_TS {
namespace {

namespace StreamType = standards::mpeg2_ts::StreamType;

using SPL::ESType;

constexpr std::pair<uint8_t, ESType> kUsualCodecs[] = {
    {StreamType::kMpeg1Video, ESType::kMpegVideo},
    {StreamType::kMpeg2Video, ESType::kMpegVideo},
    {StreamType::kMpeg1Audio, ESType::kMpegAudio},
    {StreamType::kMpeg2Audio, ESType::kMpegAudio},
    {StreamType::kAacAdts, ESType::kAacAdts},
    {StreamType::kMpeg4Video, ESType::kMpeg4Video},
    {StreamType::kH264, ESType::kH264},
    {StreamType::kMpeg4Audio, ESType::kAacLatm},
    {StreamType::kHevc, ESType::kHevc},
    {StreamType::kAc3, ESType::kAc3},
    {StreamType::kDts, ESType::kDts},
    {StreamType::kVc1, ESType::kVc1},
};

}  // namespace

void TSProgramStream::SetIdentity(const StreamIdentifier& id, uint8_t stream_type, ESType requested_type) {
  id_ = id;
  stream_type_ = stream_type;
  requested_type_ = requested_type;
}

// Only the two stream ids survive from the caller's value; program and PID are overwritten from
// the stored identity.
void TSProgramStream::PrepareStreamId(StreamIdentifier* id) {
  *id = {id_.program_number, id->stream_id, id->sub_stream_id, id_.pid, true};
}

TSProgramStream::Detector* TSProgramStream::CreateStreamForId(const StreamIdentifier& id) {
  Detector* const detector = AdoptNewDetector(id, TypeToDetect(id));
  if (detector) detector->SetPMTDescriptors(descriptors_);
  return detector;
}

// The most specific knowledge wins: the caller's request, then the PMT's stream_type, then the PES
// stream_id. With kHevc as stream_type, even an audio stream_id yields kHevc; a stream_type
// outside the table leaves private_stream_1 as kAc3.
ESType TSProgramStream::TypeToDetect(const StreamIdentifier& id) const {
  if (requested_type_ != ESType::kNone) return requested_type_;
  for (const auto& [stream_type, type] : kUsualCodecs) {
    if (stream_type == stream_type_) return type;
  }
  if (id.IsPrivateStream1()) return ESType::kAc3;
  if (id.IsAudio()) return ESType::kMpegAudio;
  return id.IsVideo() ? ESType::kAnyVideo : ESType::kNone;
}

}  // namespace SPL_TS
