// The clock references that lie first and last in the input.
#pragma once

#include <cstdint>

#include "spl/frame/reference_time.h"

namespace DMX::STREAMS {

struct ClockExtent {
  SPL::PairTimePosition first;
  SPL::PairTimePosition last;

  /// `clock` counts 90 kHz.
  void Widen(uint64_t position, uint64_t clock) {
    const SPL::PairTimePosition seen{static_cast<int64_t>(position),
                                     SPL::Convert90kHzTo100ns(static_cast<int64_t>(clock))};
    if (!first.IsValid() || seen.position < first.position) first = seen;
    if (!last.IsValid() || seen.position > last.position) last = seen;
  }
};

}  // namespace DMX::STREAMS
