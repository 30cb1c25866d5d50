// An elementary stream whose PES packets each hold a sync layer packet (ISO/IEC 13818-1, 2.11.3.5).
#pragma once

#include <cstdint>

#include "spl/mpeg4/sl_config.h"
#include "spl/ps/pes_stream.h"

namespace SPL_PS {

class PSPESStreamSL : public PSPESStream {
 public:
  using PSPESStream::PSPESStream;

  /// Before data arrive.
  void SetSLConfig(const SPL_MPEG4::MPEG4DescriptorSLConfig& config) { config_ = config; }

  /// The payload is what follows the SL header. False for a PES packet without payload; a packet whose first bytes
  /// are too short for its SL header is not announced, nor is the rest of it.
  bool OnPacket(PesEvent* event, SPL::SkipInfo* skip) override;
  bool OnData(uint64_t position, const uint8_t* data, uint32_t size, SPL::SkipInfo* skip, bool discontinuity) override;
  void Reset() override;

  /// Of the current packet, in 100 ns; `kNoTime` without one.
  int64_t GetCompositionTime() const { return composition_time_; }
  /// Set at the start, by `Reset` and by a gap within a packet, until the owner clears it.
  bool IsDiscontinuityPending() const { return discontinuity_pending_; }
  void ClearDiscontinuityPending() { discontinuity_pending_ = false; }

 private:
  SPL_MPEG4::MPEG4DescriptorSLConfig config_;
  bool discontinuity_pending_ = true;
  int64_t composition_time_ = SPL::kNoTime;
  bool unread_ = false;  ///< The current packet's SL header could not be read.
};

}  // namespace SPL_PS
