// Collects the payload of each SMPTE ST 2038 PES packet, parses its ANC data packets and delivers it whole.
#pragma once

#include <cstdint>
#include <vector>

#include "bitstream/ancillary_data/st2038_packet.h"
#include "bitstream/common/parser.h"

namespace bitstream {

/// A PES packet starts with a unit that has a time or the start flag. It is delivered, as it came and with its
/// time, as soon as a unit brings it to the length that `SR_PARAM_TS_PES_PAYLOAD_LENGTH` announced before that unit,
/// else when the next starts or at `Flush`; `SR_PARAM_HEADERS` gives its `ST2038DataPacket` meanwhile. A packet that
/// fails to parse, or that the handler refuses, raises `SR_EVENT_SYNC_LOST`; the unit that revealed it still starts the
/// next one.
class ST2038Parser final : public ParserBase {
 public:
  /// A PES packet that grows beyond this fails.
  static constexpr size_t kMaxPayloadSize = 1 << 20;

  ST2038Parser(Handler* handler, const ParserSettings& settings);

  Result Flush() override;
  Result Reset() override;

  Result SetParamI32(uint32_t id, uint32_t value) override;

 private:
  Result Put(const ParserUnit& unit) override;
  /// Appends the unit; `expected` is the payload length announced before it, 0 for none.
  Result Take(const ParserUnit& unit, uint32_t expected);
  /// Parses and delivers what has been collected; nothing for nothing.
  Result Complete();
  void Drop();
  /// After a failure.
  void Lose();

  bool started_ = false;
  int64_t time_;
  uint32_t expected_size_ = 0;  ///< The PES payload length announced for the next unit; 0 for none.
  std::vector<uint8_t> buffer_;
  ST2038DataPacket packet_;
};

}  // namespace bitstream
