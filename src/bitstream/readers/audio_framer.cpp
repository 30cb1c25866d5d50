#include "bitstream/readers/audio_framer.h"

#include <algorithm>
#include <utility>

#include "platform/big_endian.h"

namespace bitstream {
namespace {

constexpr size_t kSyncWordSize = 2;

}  // namespace

AudioFramer::AudioFramer(const Client& client, const AudioFraming& framing)
    : WithClientValues(client), framing_(framing) {
  buffer_.reserve(framing.buffer_size);
  if (framing.passthrough_starts_at_zero) client_ = {.pair = {{0, 0}}, .i64 = 0, .i32 = 0, .pid = {}};
  client_.pid = ClientValues::kNoPid;
}

Result AudioFramer::PutData(std::span<const uint8_t> bytes, int64_t time) {
  if (!bytes.data()) return kNullArgument;
  reset_by_client_ = false;
  if (time != no_time()) pending_time_ = time;
  while (!bytes.empty()) {
    if (buffer_.size() == framing_.buffer_size) Drop();
    // A client that resets the reader from inside an event drops the rest of the chunk too.
    if (reset_by_client_) break;
    bytes = bytes.subspan(Consume(bytes));
    if (IsSyncWord(last_word_)) OnSyncWord(last_word_);
  }
  return kOk;
}

Result AudioFramer::Flush() {
  reset_by_client_ = false;
  TestBuffer(buffer_.size());
  synced_ = false;
  Drop();
  return kOk;
}

Result AudioFramer::Reset() {
  reset_by_client_ = true;
  Drop();
  return kOk;
}

void AudioFramer::Drop() {
  buffer_.clear();
  last_word_ = 0;
  frame_time_ = pending_time_ = no_time();
  if (std::exchange(synced_, false)) Raise(SR_EVENT_SYNC_LOST);
}

size_t AudioFramer::Consume(std::span<const uint8_t> bytes) {
  const size_t limit = synced_ ? std::min(bytes.size(), framing_.buffer_size - buffer_.size()) : bytes.size();
  size_t count = 0;
  uint16_t word = last_word_;
  do {
    word = static_cast<uint16_t>(word << 8 | bytes[count++]);
  } while (count < limit && !IsSyncWord(word));
  last_word_ = word;
  byte_count_ += count;
  if (synced_) buffer_.insert(buffer_.end(), bytes.data(), bytes.data() + count);
  return count;
}

AudioFramer::Verdict AudioFramer::TestBuffer(size_t size) {
  return size < framing_.min_frame_size ? Verdict::kIncomplete : TakeCandidate({buffer_.data(), size});
}

void AudioFramer::OnSyncWord(uint16_t word) {
  if (buffer_.size() == kSyncWordSize + 1) {
    // Two sync words overlap only in MPEG audio, behind stuffing of ones, and the first then has no valid bit rate.
    if (pending_time_ == no_time()) pending_time_ = frame_time_;
  } else if (synced_) {
    const Verdict verdict = TestBuffer(buffer_.size() - kSyncWordSize);
    // A reset from inside the frame's events has dropped the word with the frame.
    if (verdict == Verdict::kIncomplete || reset_by_client_) return;
    // The word that shows the damage is most likely the start of a good frame, so the search goes on with it, and
    // that frame keeps the time of the chunk that it starts in.
    if (verdict == Verdict::kOutOfSync) {
      const int64_t pending_time = pending_time_;
      Drop();
      if (reset_by_client_) return;
      pending_time_ = pending_time;
    }
  }
  last_word_ = word;
  buffer_.resize(kSyncWordSize);
  platform::StoreBe16(buffer_.data(), word);
  frame_position_ = byte_count_ - kSyncWordSize;
  frame_time_ = std::exchange(pending_time_, no_time());
  if (!std::exchange(synced_, true)) Raise(SR_EVENT_SYNC_FOUND);
}

AudioFramer::Verdict AudioFramer::Judge(Result result, size_t candidate_size, size_t frame_size) {
  if (IsFailure(result)) return Verdict::kOutOfSync;
  if (result == kNotEnoughData || candidate_size < frame_size) return Verdict::kIncomplete;
  return candidate_size == frame_size ? Verdict::kFrame : Verdict::kOutOfSync;
}

void AudioFramer::Announce(uint32_t sample_rate, uint32_t channels, uint32_t frame_samples) {
  if (reset_by_client_ || !FormatDiffers(sample_rate, channels)) return;
  sample_rate_ = sample_rate;
  channels_ = channels;
  frame_samples_ = frame_samples;
  Raise(SR_EVENT_FORMAT_CHANGED);
}

Result AudioFramer::SetParamI64(uint32_t id, uint64_t value) {
  return id == SR_PARAM_POSITION ? Keep(byte_count_, value) : WithClientValues::SetParamI64(id, value);
}

Result AudioFramer::GetParamI32(uint32_t id, uint32_t& value) {
  switch (id) {
    case SR_PARAM_FORMAT:
      return Answer(value, framing_.format);
    case SR_PARAM_AUDIO_SAMPLE_RATE:
      return Answer(value, sample_rate_);
    case SR_PARAM_AUDIO_CHANNELS:
      return Answer(value, channels_);
    case SR_PARAM_AUDIO_FRAME_SAMPLES:
      return Answer(value, frame_samples_);
    default:
      return WithClientValues::GetParamI32(id, value);
  }
}

Result AudioFramer::GetParamI64(uint32_t id, uint64_t& value) {
  return id == SR_PARAM_POSITION ? Answer(value, frame_position_) : WithClientValues::GetParamI64(id, value);
}

Result AudioFramer::GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) {
  if (id == framing_.header_param) return AnswerObject(first, second, synced_ ? HeaderRecord() : nullptr);
  return WithClientValues::GetParamPair(id, first, second);
}

}  // namespace bitstream
