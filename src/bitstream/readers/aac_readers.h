// The readers of AAC in its two framings, ADTS and LOAS. Either delivers raw data blocks or ADTS frames.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "bitstream/aac/adts.h"
#include "bitstream/aac/codec_config.h"
#include "bitstream/aac/latm.h"
#include "bitstream/readers/audio_framer.h"

namespace bitstream {

/// Adds the choice of output.
class AacFramer : public AudioFramer {
 public:
  Result SetParamI32(uint32_t id, uint32_t value) override;
  Result GetParamI32(uint32_t id, uint32_t& value) override;

 protected:
  AacFramer(const Client& client, const AudioFraming& framing, bool output_adts)
      : AudioFramer(client, framing), output_adts_(output_adts) {}

  bool output_adts() const { return output_adts_; }

 private:
  bool output_adts_;
};

/// Delivers whole frames by default, and no MPEG-4 frame while the channels are not known.
class AdtsFrameReader final : public AacFramer {
 public:
  explicit AdtsFrameReader(const Client& client);

  Result GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) override;

 private:
  Verdict TakeCandidate(std::span<const uint8_t> candidate) override;
  const void* HeaderRecord() const override { return &header_; }
  void AnnounceHeader();
  /// The context stands at the first block.
  void DeliverBlocks(BitstreamContext& context);

  adts_header header_;
  std::optional<std::array<uint8_t, 2>> config_bytes_;  ///< The AudioSpecificConfig of the announced format.
};

/// Delivers raw data blocks by default. A frame of the right length that does not parse is dropped and sync holds.
class LoasStreamReader final : public AacFramer {
 public:
  explicit LoasStreamReader(const Client& client);

  Result GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) override;

 private:
  Verdict TakeCandidate(std::span<const uint8_t> candidate) override;
  const void* HeaderRecord() const override { return &mux_; }
  void DeliverPayloads();

  latm_mux mux_;
  std::vector<uint8_t> adts_frame_;
  CodecConfigAac config_;
  std::vector<uint8_t> config_bytes_;
};

}  // namespace bitstream
