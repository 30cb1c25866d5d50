// The reader of AC-3. It does not take enhanced AC-3.
#pragma once

#include "bitstream/ac3/headers.h"
#include "bitstream/readers/audio_framer.h"

namespace bitstream {

class Ac3FrameReader final : public AudioFramer {
 public:
  explicit Ac3FrameReader(const Client& client);

  Result GetParamI32(uint32_t id, uint32_t& value) override;
  Result GetParamI64(uint32_t id, uint64_t& value) override;

 private:
  Verdict TakeCandidate(std::span<const uint8_t> candidate) override;
  const void* HeaderRecord() const override { return &header_; }

  ac3_header header_;
};

}  // namespace bitstream
