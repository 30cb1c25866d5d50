/*
 * Tests whether each candidate handed over by AudioFramer is one MPEG-1 audio frame: the header is
 * parsed, then the audio data, and Judge weighs the result against the computed size. A kFrame
 * verdict announces the format before the bytes are delivered. The parsed header_ stays behind to
 * answer the bit rate queries.
 */
#include "bitstream/readers/mpeg_audio_reader.h"

#include "bitstream/mpeg1a/audio_data.h"

namespace bitstream {
namespace {

/// Twelve ones, the ID of MPEG-1, and a layer other than the reserved one.
constexpr AudioFraming kFraming{.format = FORMAT_MPEG1A,
                                .header_param = SR_PARAM_MPEG_AUDIO_HEADER,
                                .sync_mask = 0xFFF8,
                                .sync_value = 0xFFF8,
                                .sync_nonzero = 0x0006,
                                .min_frame_size = 4,
                                .buffer_size = 4034,
                                .frame_samples = 0};

}  // namespace

MpegAudioFrameReader::MpegAudioFrameReader(const Client& client) : AudioFramer(client, kFraming) {}

AudioFramer::Verdict MpegAudioFrameReader::TakeCandidate(std::span<const uint8_t> candidate) {
  BitstreamContext context = ReadContext(candidate);
  Result result = mpeg1a_header_read(context, &header_);
  // A bit rate of zero gives no length to compute, so the candidate's own length stands in and the
  // comparison below holds.
  const size_t frame_size = header_.bit_rate != 0 ? header_.FrameSize() : candidate.size();
  // A candidate of another length skips the audio data and leaves the decision to Judge.
  if (result == kOk && candidate.size() == frame_size) result = mpeg1a_audio_data_read(context, &header_);
  const Verdict verdict = Judge(result, candidate.size(), frame_size);
  if (verdict == Verdict::kFrame) {
    Announce(header_.sampling_rate, header_.channel_count, header_.FrameSamples());
    DeliverUnit(candidate);
  }
  return verdict;
}

Result MpegAudioFrameReader::GetParamI32(uint32_t id, uint32_t& value) {
  return id == SR_PARAM_HRD_CBR ? Answer(value, header_.bit_rate != 0) : AudioFramer::GetParamI32(id, value);
}

Result MpegAudioFrameReader::GetParamI64(uint32_t id, uint64_t& value) {
  return id == SR_PARAM_STREAM_BITRATE ? Answer(value, header_.bit_rate) : AudioFramer::GetParamI64(id, value);
}

}  // namespace bitstream
