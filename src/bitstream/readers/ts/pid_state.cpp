/*
 * Averages a PID's total and elementary-stream bitrates from its first rate sample to the latest,
 * whenever that span grows.
 */
#include "bitstream/readers/ts/pid_state.h"

namespace bitstream::stream_reader::ts {

void TsPidState::UpdateRates() {
  const RateSample last{clock->continuous_time(), bytes, payload_bytes - pes_header_bytes};
  if (!first_rate_sample) first_rate_sample = last;
  const RateSample& first = *first_rate_sample;
  // A clock that was replaced starts again from 0.
  if (last.time <= first.time || static_cast<uint64_t>(last.time - first.time) <= longest_span) return;
  longest_span = last.time - first.time;

  const auto rate = [this](uint64_t byte_count) {
    // 125,000 bytes in 27,000,000 ticks give 1,000,000 bit/s.
    const double bits = static_cast<double>(static_cast<int64_t>(byte_count)) * 8;
    return ToInteger(bits * kPcrFrequency / static_cast<double>(longest_span));
  };
  bitrate = rate(last.bytes - first.bytes);
  es_bitrate = rate(last.es_bytes - first.es_bytes);
}

}  // namespace bitstream::stream_reader::ts
