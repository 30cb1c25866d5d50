// What the transport packets of a PID carry.
#pragma once

#include <cstdint>

namespace bitstream {

enum class PayloadKind : uint32_t { kNone, kPes, kSection, kT2mi };

}  // namespace bitstream
