/*
 * Takes the size of an AC-3 frame from its sync information and, once Judge accepts the candidate
 * as a frame, announces the format and delivers the bytes unchanged, header included.
 */
#include "bitstream/readers/ac3_reader.h"

namespace bitstream {
namespace {

constexpr AudioFraming kFraming{.format = FORMAT_AC3,
                                .header_param = SR_PARAM_AC3_HEADER,
                                .sync_mask = 0xFFFF,
                                .sync_value = kAc3Sync,
                                .min_frame_size = 83,
                                .buffer_size = 7680,
                                .frame_samples = 1536};

}  // namespace

Ac3FrameReader::Ac3FrameReader(const Client& client) : AudioFramer(client, kFraming) {}

AudioFramer::Verdict Ac3FrameReader::TakeCandidate(std::span<const uint8_t> candidate) {
  BitstreamContext context = ReadContext(candidate);
  Result result = ac3_syncinfo_read(context, &header_);
  // The bit stream information is read only when the candidate is exactly one frame long; until
  // then the sync information alone gives Judge the size.
  if (result == kOk && candidate.size() == header_.frame_size) result = ac3_bsi_read(context, &header_);
  const Verdict verdict = Judge(result, candidate.size(), header_.frame_size);
  if (verdict == Verdict::kFrame) {
    Announce(header_.sampling_rate, header_.channel_count, kFraming.frame_samples);
    DeliverUnit(candidate);
  }
  return verdict;
}

Result Ac3FrameReader::GetParamI32(uint32_t id, uint32_t& value) {
  return id == SR_PARAM_HRD_CBR ? Answer(value, true) : AudioFramer::GetParamI32(id, value);
}

Result Ac3FrameReader::GetParamI64(uint32_t id, uint64_t& value) {
  // The header holds thousands of bits per second: 448 becomes 448000.
  return id == SR_PARAM_STREAM_BITRATE ? Answer(value, header_.bit_rate * 1000) : AudioFramer::GetParamI64(id, value);
}

}  // namespace bitstream
