// The processor for H.264 whose NAL units follow their lengths instead of start codes, as in MPEG-4 systems.
#pragma once

#include <cstdint>
#include <memory>

#include "spl/frame/processor.h"
#include "spl/h264/stream.h"

namespace SPL_H264 {

/// Takes each payload once. It needs no queue: a unit that a payload cuts off is parsed as far as it is there,
/// and its rest passed over. Lengths have the size that the consumer's descriptor gives, else 4 bytes.
class H264ParserProcessorNALU : public SPL::ParserProcessor<H264Parser, H264ParserConsumer, H264Stream> {
 public:
  /// False for a payload that was dropped because it neither starts a unit nor continues one.
  bool Process(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity, bool unit_start) override;
  void Reset() override;
  std::unique_ptr<ParserProcessorBase> CreateNew() const override;

 private:
  void ReportUnits(uint64_t position, const uint8_t* data, uint32_t size);

  uint32_t carry_ = 0;  ///< Bytes of the last unit that are still to come.
};

}  // namespace SPL_H264
