// The memory that the streams of one multiplex may hold while they are probed after start-up, shared by all of them.
#pragma once

#include <cstddef>

#include "spl/detect/probe_budget.h"

namespace DMX::STREAMS {

/// A stream met after start-up keeps its payloads and a probe buffer until its probe settles; the stream that holds
/// most gives up its memory when all hold more than this. A video stream that has shown its parameter sets counts
/// apart: its payloads are the picture that it begins with, which its history bounds, and its probe reads no more of
/// that picture than the slice headers.
class LateStreamBudget : public SPL::ProbeBudget {
 public:
  /// Room for a few streams that each need the largest probe, and for many that settle on a few frames.
  static constexpr size_t kMostBytes = 8 * 1024 * 1024;

  /// For the video streams at their parameter sets: about a hundred HD programmes' first pictures, each within its
  /// history's bound, so that only hostile input that opens pictures on many more PIDs ever reaches it.
  static constexpr size_t kMostBytesAtAccessPoints = 256 * 1024 * 1024;

  LateStreamBudget() : ProbeBudget(kMostBytes, kMostBytesAtAccessPoints) {}
};

}  // namespace DMX::STREAMS
