// Cuts compressed audio into frames for all the audio readers. It finds a sync word, collects up to the next one, and
// has the codec's reader judge whether what lies between is one frame.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "bitstream/readers/stream_reader.h"

namespace bitstream {

// Pairs: the last header read, while the reader is in sync.
inline constexpr uint32_t SR_PARAM_MPEG_AUDIO_HEADER = 0x10001001;  ///< An `mpeg1a_header`.
inline constexpr uint32_t SR_PARAM_ADTS_HEADER = 0x10002001;        ///< An `adts_header`.
inline constexpr uint32_t SR_PARAM_LATM_MUX_ELEMENT = 0x10002002;   ///< A `latm_mux`.
inline constexpr uint32_t SR_PARAM_AC3_HEADER = 0x10003001;         ///< An `ac3_header`.

/// I32: the units of an AAC reader are ADTS frames, not raw data blocks.
inline constexpr uint32_t SR_PARAM_AAC_OUTPUT_ADTS = 0x10002003;

struct AudioFraming {
  MediaFormat format;
  uint32_t header_param;
  /// 16 bits are a sync word when those under the mask have this value, and one under `sync_nonzero` is set.
  uint16_t sync_mask;
  uint16_t sync_value;
  uint16_t sync_nonzero = 0xFFFF;
  size_t min_frame_size;   ///< A sync word that comes sooner is payload.
  size_t buffer_size;      ///< For a frame and the sync word behind it.
  uint32_t frame_samples;  ///< Until a frame tells.
  bool passthrough_starts_at_zero = true;
};

/// A frame takes the time of the latest timed chunk that began since the previous frame's sync word.
class AudioFramer : public WithClientValues<StreamReader> {
 public:
  Result PutData(std::span<const uint8_t> bytes, int64_t time) final;
  /// Delivers the last frame if it is whole, and resets without an event.
  Result Flush() final;
  /// From inside an event, the rest of the chunk being pushed goes too.
  Result Reset() final;

  Result SetParamI64(uint32_t id, uint64_t value) override;
  Result GetParamI32(uint32_t id, uint32_t& value) override;
  Result GetParamI64(uint32_t id, uint64_t& value) override;
  Result GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) override;

 protected:
  enum class Verdict {
    kFrame,       ///< Whether it was delivered or dropped.
    kIncomplete,  ///< The sync word that ends the candidate is payload.
    kOutOfSync,
  };

  AudioFramer(const Client& client, const AudioFraming& framing);

  /// Judges the bytes from one sync word up to the next, or to the end of the stream, and delivers their units.
  virtual Verdict TakeCandidate(std::span<const uint8_t> candidate) = 0;
  /// What the header parameter points at.
  virtual const void* HeaderRecord() const = 0;

  /// The verdict on a candidate after a header was read from it, given the frame size that this states.
  static Verdict Judge(Result result, size_t candidate_size, size_t frame_size);

  bool FormatDiffers(uint32_t sample_rate, uint32_t channels) const {
    return sample_rate != sample_rate_ || channels != channels_;
  }
  /// Raises `SR_EVENT_FORMAT_CHANGED` if the rate or the channels differ from those last announced.
  void Announce(uint32_t sample_rate, uint32_t channels, uint32_t frame_samples);
  /// Delivers nothing more of a frame after the client reset the reader from inside one of its events.
  void DeliverUnit(std::span<const uint8_t> unit) {
    if (!reset_by_client_) Deliver(unit, frame_time_);
  }

  uint32_t channels() const { return channels_; }

 private:
  bool IsSyncWord(uint16_t word) const {
    return (word & framing_.sync_mask) == framing_.sync_value && (word & framing_.sync_nonzero) != 0;
  }
  /// Takes bytes up to the end of the next sync word, and returns how many.
  size_t Consume(std::span<const uint8_t> bytes);
  Verdict TestBuffer(size_t size);
  void OnSyncWord(uint16_t word);
  /// Loses sync and drops what is buffered.
  void Drop();

  const AudioFraming framing_;
  std::vector<uint8_t> buffer_;  ///< The frame being collected, from its sync word. It never grows.
  bool synced_ = false;
  bool reset_by_client_ = false;  ///< The client's `Reset` since `PutData` or `Flush` began.
  uint16_t last_word_ = 0;        ///< The last two bytes of the input.
  int64_t frame_time_ = no_time();
  int64_t pending_time_ = no_time();
  uint64_t frame_position_ = 0;
  uint64_t byte_count_ = 0;
  uint32_t sample_rate_ = 0;
  uint32_t channels_ = 0;
  uint32_t frame_samples_ = framing_.frame_samples;
};

}  // namespace bitstream
