// Turns the PES payload of an SMPTE ST 302M stream into interleaved little-endian PCM, and reports the AES3 channel
// status that travels with it.
#pragma once

#include <cstdint>
#include <vector>

#include "bitstream/aes3/st302_access_unit.h"
#include "bitstream/common/media_info.h"
#include "bitstream/common/parser.h"

namespace bitstream {

/// A channel's channel-status block has changed. During it the three parameters below answer.
inline constexpr uint32_t SR_EVENT_AES3_CHANNEL_STATUS = 1280;
/// I32: the channel within its pair, 0 or 1.
inline constexpr uint32_t SR_PARAM_AES3_CS_CHANNEL = 0x10004001;
/// Pair: the channel's `AES3Professional`.
inline constexpr uint32_t SR_PARAM_AES3_CS_BLOCK = 0x10004002;
/// I32: the pair, 0 to 3.
inline constexpr uint32_t SR_PARAM_AES3_CS_PAIR = 0x10005001;

/// Little-endian signed PCM with samples of `bits` bits in whole bytes: `FORMAT_PCM_S16`, `FORMAT_PCM_S20` and so on.
constexpr MediaFormat SignedPcmFormat(uint32_t bits) {
  constexpr MediaFormat kSigned = 0x1000;
  return FORMAT_PCM | kSigned | (bits + 7) / 8 << 7 | bits;
}

/// An access unit starts with a unit that has a time or the start flag, and is delivered as soon as it is complete,
/// with 2 bytes for each 16-bit sample and 3 for the others, which are not sign-extended. Its sample rate is that
/// of the first channel's channel status, or 48 kHz where that says none. A failing access unit is dropped, with
/// `SR_EVENT_SYNC_LOST`, and so is what follows up to the next start. A handler's answer other than 0 to
/// `SR_EVENT_FORMAT_CHANGED` or `SR_EVENT_HAVE_DATA` keeps the unit, and is what `PutData` returns.
class ST302Parser final : public ParserBase, private ST302AccessUnit::Handler {
 public:
  static constexpr uint32_t kDefaultSampleRate = 48000;

  ST302Parser(Parser::Handler* handler, const ParserSettings& settings);

  /// Delivers the whole frames of an unfinished access unit.
  Result Flush() override;
  Result Reset() override;

  Result GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) override;
  Result GetParamI64(uint32_t id, uint64_t& value) override;
  Result GetParamI32(uint32_t id, uint32_t& value) override;

 private:
  Result Put(const ParserUnit& unit) override;
  Result Take(const ParserUnit& unit);
  void LoseSync();
  /// Reports the format that the access unit's header gives, delivers what it has decoded, and empties it.
  Result DeliverUnit();
  int32_t OnChannelStatus(int32_t pair, int32_t channel) override;

  bool started_ = false;
  int64_t time_;
  ST302AccessUnit unit_{this};
  std::vector<uint8_t> pcm_;
  AudioInfo format_;
  /// While `SR_EVENT_AES3_CHANNEL_STATUS` is raised.
  const AES3Professional* reported_status_ = nullptr;
  uint32_t reported_pair_ = 0;
  uint32_t reported_channel_ = 0;
};

}  // namespace bitstream
