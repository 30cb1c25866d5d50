/*
 * Codes what surrounds an SEI payload: the numbers in front, the jump over the content and the
 * closing bits.
 */
#include "bitstream/common/sei_framing.h"

#include <limits>

#include "bitstream/common/fixed_bits.h"

namespace bitstream {

void SeiNumber(CodecPass& s, uint32_t& value) {
  constexpr uint32_t kMore = 0xFF;
  uint64_t sum = 0;
  uint8_t byte = 0;
  do {
    // A value of 600 goes out as FF FF 5A, and 255 as FF 00, since an FF announces a further byte.
    if (!s.reading()) byte = static_cast<uint8_t>(std::min<uint64_t>(value - sum, kMore));
    s.Bytes({&byte, 1});
    sum += byte;
  } while (s.Ensure(sum <= std::numeric_limits<uint32_t>::max()) && byte == kMore);
  if (s.ok()) value = static_cast<uint32_t>(sum);
}

std::optional<BitstreamContext> SkipSeiPayload(BitstreamContext context, uint32_t size) {
  // Cleared so that an earlier overflow is not blamed on this payload.
  context.overflow = false;
  rbsp_skip_bits(context, uint64_t{size} * 8);
  return context.overflow ? std::nullopt : std::optional(context);
}

void SeiClosingBits(CodecPass& s) {
  const CodecPass::Scope scope(s, "sei_payload_OP");
  ClosingBits(s, "payload_bit_equal_to_one", "payload_bit_equal_to_zero", kIncorrectState);
}

}  // namespace bitstream
