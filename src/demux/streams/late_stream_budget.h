// The memory that the streams of one multiplex may hold while they are probed after start-up, shared by all of them.
#pragma once

#include <cstddef>

#include "spl/detect/probe_budget.h"

namespace DMX::STREAMS {

/// A stream met after start-up keeps its payloads and a probe buffer until its probe settles; the stream that holds
/// most gives up its memory when all hold more than this.
class LateStreamBudget : public SPL::ProbeBudget {
 public:
  /// Room for a few streams that each need the largest probe, and for many that settle on a few frames.
  static constexpr size_t kMostBytes = 8 * 1024 * 1024;
  /// Room for the first pictures of some twenty HD programmes of a busy multiplex, each kept twice: as payload for
  /// the output and in the probe.
  static constexpr size_t kMostBytesAtAccessPoints = 64 * 1024 * 1024;

  LateStreamBudget() : ProbeBudget(kMostBytes, kMostBytesAtAccessPoints) {}
};

}  // namespace DMX::STREAMS
