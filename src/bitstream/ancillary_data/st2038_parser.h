// Collects the payload of each SMPTE ST 2038 PES packet, parses its ANC data packets and delivers it whole.
#pragma once

#include <cstdint>
#include <vector>

#include "bitstream/ancillary_data/st2038_packet.h"
#include "bitstream/common/parser.h"

namespace bitstream {

/// A PES packet starts with a unit that has a time or the start flag. It is delivered, as it came and with its
/// time, as soon as the length that `SR_PARAM_TS_PES_PAYLOAD_LENGTH` announced is there, else when the next starts
/// or at `Flush`; `SR_PARAM_HEADERS` gives its `ST2038DataPacket` meanwhile. A packet that fails to parse, or that
/// the handler refuses, raises `SR_EVENT_SYNC_LOST`; the unit that revealed it still starts the next one.
class ST2038Parser final : public ParserBase {
 public:
  /// A PES packet that grows beyond this fails.
  static constexpr size_t kMaxPayloadSize = 1 << 20;

  ST2038Parser(Handler* handler, const TimeBase& time_base);

  Result Flush() override;
  Result Reset() override;

  Result SetParamI32(uint32_t id, uint32_t value) override;

 private:
  Result Put(const ParserUnit& unit) override;
  Result Take(const ParserUnit& unit);
  /// Parses and delivers what has been collected; nothing for nothing.
  Result Complete();
  void Drop();
  /// After a failure.
  void Lose();

  bool started_ = false;
  int64_t time_;
  uint32_t expected_size_ = 0;  ///< Announced for the current PES packet; 0 for none.
  bool announced_ = false;      ///< Since the last unit: a PES packet without a length must not take an old one.
  std::vector<uint8_t> buffer_;
  ST2038DataPacket packet_;
};

}  // namespace bitstream
