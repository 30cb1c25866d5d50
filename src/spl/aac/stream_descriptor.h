// Recognises AAC in ADTS or LOAS frames and describes it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "spl/aac/adts_header.h"
#include "spl/frame/bit_reader.h"
#include "spl/frame/stream_descriptor.h"

namespace SPL_AAC {

struct AACLATMStreamMuxConfig;

/// The data bytes are one frame for ADTS, else the AudioSpecificConfig.
class AACStreamDescriptor : public SPL::StreamDescriptorOf<AACStreamDescriptor> {
 public:
  /// Looks for seven ADTS frames of one format with nothing between them, or as few as two when the data end.
  /// Without `check`, a frame and a later sync word give true, and the descriptor stays as it was. With `at_end` no
  /// more data will come, and one whole frame does.
  bool Detect(const uint8_t* data, uint32_t size, bool check, bool at_end = false);

  /// Looks for a LOAS frame with a configuration, in the last 10,000 bytes of this call and earlier ones.
  bool DetectLATM(const uint8_t* data, uint32_t size);

  /// Describes a stream whose configuration comes from the container.
  bool SetAudioConfig(uint32_t sample_rate, uint8_t channel_count, const uint8_t* config, uint32_t size, bool latm);

  /// Bit/s over the frames that detection saw; 0 without any.
  uint32_t GetBitRate() const;

  AACHdr header;  ///< Without ADTS, only its rate and channels are set.
  bool is_latm{};
  uint32_t probed_bytes{};
  int64_t probed_duration{};  ///< 100 ns.

 private:
  bool DetectLoasFrame(SPL::BitstreamReader& bits, std::span<const uint8_t> bytes);
  void MeasureLoasFrames(std::span<const uint8_t> bytes, const AACLATMStreamMuxConfig& mux);

  std::vector<uint8_t> latm_store_;
};

}  // namespace SPL_AAC
