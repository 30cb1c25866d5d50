// Checks whole T2-MI packets, one at the start of each chunk, by their header and CRC-32.
#pragma once

#include <cstdint>

#include "bitstream/common/parser.h"
#include "bitstream/dvb_t2mi/t2mi_packet.h"

namespace bitstream {

/// Each chunk must start with a packet; the bytes behind that packet are not looked at. A chunk that is too short
/// gives `kNotEnoughData`, and a later chunk that starts at the same packet goes on with the header already read.
/// `SR_EVENT_HAVE_DATA` offers the packet that passed, with the chunk's time. The payload is not decoded.
class ParserT2MI final : public ParserBase {
 public:
  ParserT2MI(Handler* handler, const ParserSettings& settings);

  Result Flush() override { return kOk; }
  /// Forgets the packet whose header has been read, and synchronisation.
  Result Reset() override;

  Result GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) override;
  /// The PID is kept but not answered.
  Result GetParamI32(uint32_t id, uint32_t& value) override;

 private:
  Result Put(const ParserUnit& unit) override;

  bool synchronised_ = false;
  uint64_t pending_size_ = 0;  ///< Of the packet whose header has been read; 0 for none.
  T2MI_packet header_;
};

}  // namespace bitstream
