// Collects the PES packets of a teletext stream (EN 300 472) and offers each one's data field, or the text of
// every subtitle page that they complete.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "bitstream/common/parser.h"
#include "bitstream/dvb_teletext/data_units.h"
#include "bitstream/dvb_teletext/page_decoder.h"

namespace bitstream {

struct Descriptor;

/// A packet begins with a unit that has a time or the start flag. With the length that `SR_PARAM_TS_PES_PAYLOAD_
/// LENGTH` announces before it, a packet is read as soon as it is complete; without one, when the next begins or at
/// `Flush`.
///
/// Raw mode (the default) offers each packet that holds data units, with its `PES_data_field` under
/// `SR_PARAM_HEADERS`. `SR_PARAM_OUTPUT_FORMAT` `FORMAT_UTF8` switches to text mode: each page that the decoder hands
/// out is offered as UTF-8, with the `TeletextPage` under `SR_PARAM_HEADERS`. `SR_PARAM_CODEC_CONFIG` gives
/// the bytes of the stream's teletext descriptor, which chooses the page and its language.
class DvbTeletextParser final : public ParserBase {
 public:
  /// A packet that grows beyond this is dropped with `SR_EVENT_SYNC_LOST`: a PES packet has no more.
  static constexpr size_t kMaxPacketSize = 0xFFFF;

  DvbTeletextParser(Handler* handler, const ParserSettings& settings);
  ~DvbTeletextParser() override;

  Result Flush() override;
  Result Reset() override;

  Result SetParamPair(uint32_t id, uint64_t first, uint64_t second) override;
  Result SetParamI32(uint32_t id, uint32_t value) override;
  Result GetParamI32(uint32_t id, uint32_t& value) override;

 private:
  Result Put(const ParserUnit& unit) override;
  /// Reads the packet and offers what it gives; a packet without data units is passed over.
  Result Complete();
  /// Drops the packet and raises `SR_EVENT_SYNC_LOST`.
  void Lose();
  void Drop();
  void DeliverPages();

  int64_t packet_time_;
  bool started_ = false;
  uint64_t announced_ = 0;  ///< The length of the packet that the next unit belongs to.
  uint64_t expected_ = 0;   ///< That of the packet being collected; 0 if it ends only where the next begins.
  std::vector<uint8_t> packet_;
  PES_data_field data_field_;
  std::shared_ptr<Descriptor> descriptor_;
  std::unique_ptr<DvbTeletextDecoder> decoder_;
  /// A decoder that the handler replaced while it was handed a page of it.
  std::unique_ptr<DvbTeletextDecoder> retired_;
  bool delivering_ = false;
};

}  // namespace bitstream
