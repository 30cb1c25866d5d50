// Short names for the events that readers and parsers of every format raise, and the list that tests compare.
#pragma once

#include <cstdint>
#include <vector>

#include "bitstream/common/reader_ids.h"

namespace test {

using Events = std::vector<uint32_t>;

inline constexpr uint32_t kFormat = bitstream::SR_EVENT_FORMAT_CHANGED;
inline constexpr uint32_t kData = bitstream::SR_EVENT_HAVE_DATA;
inline constexpr uint32_t kFound = bitstream::SR_EVENT_SYNC_FOUND;
inline constexpr uint32_t kLost = bitstream::SR_EVENT_SYNC_LOST;

}  // namespace test
