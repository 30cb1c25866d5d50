// The reader of MPEG-1 audio, Layers I to III. A stream in the free format is cut at every sync word.
#pragma once

#include "bitstream/mpeg1a/headers.h"
#include "bitstream/readers/audio_framer.h"

namespace bitstream {

class MpegAudioFrameReader final : public AudioFramer {
 public:
  explicit MpegAudioFrameReader(const Client& client);

  Result GetParamI32(uint32_t id, uint32_t& value) override;
  Result GetParamI64(uint32_t id, uint64_t& value) override;

 private:
  Verdict TakeCandidate(std::span<const uint8_t> candidate) override;
  const void* HeaderRecord() const override { return &header_; }

  mpeg1a_header header_;
};

}  // namespace bitstream
