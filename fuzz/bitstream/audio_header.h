// Checks that an audio header that reads is written again as it was.
#pragma once

#include <cstdlib>
#include <span>
#include <vector>

#include "bitstream/common/context.h"

namespace fuzz {

/// `context` is left behind the header. Returns whether it was read.
bool ReadAndRewrite(bitstream::BitstreamContext& context, auto* record, const auto& read, const auto& size,
                    const auto& write) {
  using namespace bitstream;
  if (read(context, record) != kOk) return false;
  const auto length = static_cast<size_t>(context.cursor - context.begin);
  BitstreamContext counted;
  if (size(counted, record) != kOk || counted.size != length || counted.bit_pos != context.bit_pos) std::abort();
  std::vector<uint8_t> bytes(length);
  BitstreamContext output = WriteContext(bytes);
  if (write(output, record) != kOk || !std::equal(bytes.begin(), bytes.end(), context.begin)) std::abort();
  return true;
}

}  // namespace fuzz
