// Cuts a JPEG XS video elementary stream into frames and describes its format.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "bitstream/common/parser.h"
#include "bitstream/jpegxs/jxes_format.h"

namespace bitstream {

/// Pair: the parser's `JxsVideoDescriptor`, which the client may fill to supply the mastering display values.
inline constexpr uint32_t SR_PARAM_JXES_DESCRIPTOR = 0x5001;
/// Pair: the `JxesHeader` read last.
inline constexpr uint32_t SR_PARAM_JXES_HEADER = 0x5002;

/// A frame starts with a unit that has a time or the start flag, and is delivered, without its header, when the next
/// starts or at `Flush`. Any failure of `PutData` drops what is pending and raises `SR_EVENT_SYNC_LOST`.
class JxesParser final : public ParserBase {
 public:
  /// A frame that grows beyond this gives `kBadData`.
  static constexpr size_t kMaxFrameSize = 256 << 20;

  JxesParser(Handler* handler, const ParserSettings& settings);

  Result Flush() override;
  Result Reset() override;

  Result GetParamPair(uint32_t id, uint64_t& first, uint64_t& second) override;
  Result GetParamI64(uint32_t id, uint64_t& value) override;
  Result GetParamI32(uint32_t id, uint32_t& value) override;

 private:
  Result Put(const ParserUnit& unit) override;
  Result Take(const ParserUnit& unit);
  /// Does nothing unless the frame's header has been read.
  Result DeliverFrame();
  void DropFrame();
  /// What has come of the frame behind its header.
  std::span<const uint8_t> Payload() const;

  bool started_ = false;
  int64_t time_;
  std::vector<uint8_t> buffer_;
  bool has_header_ = false;  ///< Not `header_.parsed`, which is within the client's reach.
  JxsVideoDescriptor descriptor_;
  JxesHeader header_;
  jpegxs::Codestream codestream_;
  JxesFormat reported_;
};

}  // namespace bitstream
