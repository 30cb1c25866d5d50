// A count that a stream descriptor carries from one probe to the next.
#pragma once

#include <cstdint>

namespace SPL {

/// It belongs to the detection under way, not to the description: a copy starts at 0.
struct ProbeCount {
  ProbeCount() = default;
  ProbeCount(const ProbeCount&) {}
  ProbeCount& operator=(const ProbeCount& other) {
    if (this != &other) value = 0;
    return *this;
  }

  uint32_t value = 0;
};

}  // namespace SPL
