/*
 * Gathers the bytes of an access unit and turns the samples that `unit_` unpacks into packed PCM
 * for the handler. `Put` guards `Take` against a failed allocation; `Take` opens an access unit at
 * each start and calls `DeliverUnit` once the bytes are complete. Until `started_` is set by a
 * start, bytes are ignored. A handler may reset the parser from within an event, so `started_` or
 * the size of `unit_` is looked at again after `SR_EVENT_SYNC_FOUND` and
 * `SR_EVENT_FORMAT_CHANGED`.
 */
#include "bitstream/aes3/st302_parser.h"

#include <new>
#include <utility>

namespace bitstream {
namespace {

static_assert(SignedPcmFormat(16) == FORMAT_PCM_S16 && SignedPcmFormat(20) == FORMAT_PCM_S20 &&
              SignedPcmFormat(24) == FORMAT_PCM_S24);

// The low seven bits of a format from `SignedPcmFormat` are the bits per sample: 24 bits give 3 <<
// 7 | 24, and the mask leaves 24.
constexpr uint32_t kPcmBitsMask = 0x7F;
/// Each sample travels with its V, U, C and F bits.
constexpr uint64_t kBitsBesideEachSample = 4;

}  // namespace

ST302Parser::ST302Parser(Parser::Handler* handler, const ParserSettings& settings)
    : ParserBase(FORMAT_ST302, handler, settings), time_(settings.no_time) {
  client_.pid = 0;
}

Result ST302Parser::Put(const ParserUnit& unit) {
  try {
    return Take(unit);
  } catch (const std::bad_alloc&) {
    LoseSync();
    return kOutOfMemory;
  }
}

Result ST302Parser::Take(const ParserUnit& unit) {
  if (StartsUnit(unit)) {
    time_ = unit.time;
    LatchPosition();
    // Whatever is left of the access unit before, unfinished or refused by the handler, is dropped
    // here undelivered.
    unit_.NextUnit();
    if (!std::exchange(started_, true)) {
      Raise(SR_EVENT_SYNC_FOUND);
      if (!started_) return kOk;  // The handler has reset the parser.
    }
  }
  if (!started_) return kOk;
  if (const Result result = unit_.PutData(unit); result != kOk) {
    LoseSync();
    return result;
  }
  return unit_.IsComplete() ? DeliverUnit() : kOk;
}

// The reset comes before the event, so that the handler finds the parser already empty and waiting
// for the next start.
void ST302Parser::LoseSync() {
  Reset();
  LatchPosition();
  Raise(SR_EVENT_SYNC_LOST);
}

Result ST302Parser::DeliverUnit() {
  const ST302DataHeader& header = unit_.header();
  if (unit_.has_header()) {  // A header tells the format even of a unit too short for one frame.
    const AES3Professional& status = unit_.channel_status(0, 0);
    const uint32_t rate = status.decoded ? status.derived_sample_rate : 0;
    AudioInfo format;
    format.sample_rate = static_cast<int32_t>(rate ? rate : kDefaultSampleRate);
    format.sample_format = SignedPcmFormat(header.sample_bits);
    format.channel_count = static_cast<int32_t>(header.channel_count);
    if (format != format_) {
      // Stored before the event, so that the parameters answer for the new format during it. A
      // refusal does not undo this, so the same format is not reported twice in a row.
      format_ = format;
      if (const int32_t answer = Raise(SR_EVENT_FORMAT_CHANGED)) return static_cast<Result>(answer);
      if (unit_.size() == 0) return kOk;  // The handler has reset the parser.
    }
  }

  const std::span<const std::vector<uint32_t>> samples = unit_.samples();
  const size_t frames = samples.empty() ? 0 : samples[0].size();
  if (frames == 0) {
    time_ = settings().no_time;
    unit_.NextUnit();
    return kOk;
  }

  const size_t sample_bytes = header.sample_bits > 16 ? 3 : 2;
  // 192 frames of 2 channels with 20-bit samples take 192 * 2 * 3 = 1152 bytes.
  pcm_.resize(frames * samples.size() * sample_bytes);
  uint8_t* out = pcm_.data();
  for (size_t frame = 0; frame < frames; ++frame) {
    for (const std::vector<uint32_t>& channel : samples) {
      // Lowest byte first: 0x123456 goes out as 56 34 12.
      for (size_t byte = 0; byte < sample_bytes; ++byte) *out++ = static_cast<uint8_t>(channel[frame] >> 8 * byte);
    }
  }
  const ParserUnit output{.time = time_, .format = format_.sample_format, .data = pcm_.data(), .size = pcm_.size()};
  if (const int32_t answer = Deliver(output, nullptr)) return static_cast<Result>(answer);
  time_ = settings().no_time;
  unit_.NextUnit();
  return kOk;
}

// `PutData` decodes complete units only, so the whole frames of an unfinished one are decoded
// here. A unit that the handler refused is offered once more. The outcome is not returned, and the
// reset drops the bytes either way.
Result ST302Parser::Flush() {
  if (unit_.size() > 0) CatchOutOfMemory([&] { return unit_.Decode() == kOk ? DeliverUnit() : kOk; });
  return Reset();
}

// `format_` stays, so a stream that resumes in the same format raises no
// `SR_EVENT_FORMAT_CHANGED`.
Result ST302Parser::Reset() {
  started_ = false;
  unit_.Reset();
  time_ = settings().no_time;
  return kOk;
}

int32_t ST302Parser::OnChannelStatus(int32_t pair, int32_t channel) {
  // Takes the pointer back however the function is left, so that the channel-status parameters
  // answer during the event only.
  struct Withdraw {
    const AES3Professional*& status;
    ~Withdraw() { status = nullptr; }
  } const withdraw{reported_status_};
  reported_pair_ = static_cast<uint32_t>(pair);
  reported_channel_ = static_cast<uint32_t>(channel);
  reported_status_ = &unit_.channel_status(reported_pair_, reported_channel_);
  return Raise(SR_EVENT_AES3_CHANNEL_STATUS);
}

Result ST302Parser::GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) {
  if (id == SR_PARAM_AES3_CS_BLOCK) return AnswerObject(first, second, reported_status_);
  return id == SR_PARAM_HEADERS ? kUnknownParam : ParserBase::GetParamPair(id, first, second);
}

Result ST302Parser::GetParamI64(uint32_t id, uint64_t& value) {
  if (id != SR_PARAM_STREAM_BITRATE) return ParserBase::GetParamI64(id, value);
  // Counts the V, U, C and F bits but not the data header: 24-bit stereo at 48 kHz gives 28 * 2 *
  // 48000 = 2688000.
  const uint64_t frame_bits = (format_.sample_format & kPcmBitsMask) + kBitsBesideEachSample;
  return Answer(value,
                frame_bits * static_cast<uint64_t>(format_.channel_count) * static_cast<uint64_t>(format_.sample_rate));
}

Result ST302Parser::GetParamI32(uint32_t id, uint32_t& value) {
  switch (id) {
    case SR_PARAM_HRD_CBR:
      return Answer(value, 1);
    case SR_PARAM_AUDIO_SAMPLE_RATE:
      return Answer(value, format_.sample_rate);
    case SR_PARAM_AUDIO_CHANNELS:
      return Answer(value, format_.channel_count);
    case SR_PARAM_AUDIO_FRAME_SAMPLES:
      return Answer(value, AES3ChannelStatus::kBlockBits);  // The frames of a channel-status block.
    case SR_PARAM_AES3_CS_CHANNEL:
      return reported_status_ ? Answer(value, reported_channel_) : kNotAvailable;
    case SR_PARAM_AES3_CS_PAIR:
      return reported_status_ ? Answer(value, reported_pair_) : kNotAvailable;
    default:
      return ParserBase::GetParamI32(id, value);
  }
}

}  // namespace bitstream
