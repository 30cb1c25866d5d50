/*
 * Replays the arrivals and removals of access units in time order and keeps the running count of
 * bits in the buffer. Each added unit applies what is due by its final arrival, so units must come
 * in order of arrival; `Flush` applies the rest. Violations only accumulate in the flags.
 */
#include "bitstream/avc/cpb_event_queue.h"

#include <iterator>
#include <limits>
#include <tuple>

namespace bitstream {

const char* CpbEventKindName(uint32_t kind) {
  constexpr const char* kNames[] = {"tai", "taf", "tr"};
  return kind < std::size(kNames) ? kNames[kind] : "";
}

bool CpbEventQueue::Later::operator()(const CpbEvent& a, const CpbEvent& b) const {
  // The comparison is reversed because a priority queue puts its greatest element on top. At equal
  // times +800 bits goes before -500, since -800 is less than 500.
  return std::tuple(a.time, -a.delta, a.n) > std::tuple(b.time, -b.delta, b.n);
}

void CpbEventQueue::AddAccessUnit(double threshold, double tai, double taf, double tr, double b, uint64_t n) {
  Push({tai, 0, n, CpbEvent::kInitialArrival});
  Push({taf, b, n, CpbEvent::kFinalArrival});
  Push({tr, -b, n, CpbEvent::kRemoval});
  for (; !events_.empty() && events_.top().time <= taf; events_.pop()) UpdateFullness(events_.top(), threshold, false);
  while (events_.size() > kMaxPending) MergeEarliest();
}

void CpbEventQueue::MergeEarliest() {
  const double postponed = events_.top().delta;
  events_.pop();
  CpbEvent next = events_.top();
  events_.pop();
  // Events of -500 and +300 bits merge into one of -200 at the later time.
  next.delta += postponed;
  Push(next);
}

void CpbEventQueue::Flush() {
  for (; !events_.empty(); events_.pop()) UpdateFullness(events_.top(), std::numeric_limits<double>::max(), true);
}

void CpbEventQueue::UpdateFullness(const CpbEvent& event, double threshold, bool flush) {
  fullness_ += event.delta;
  if (callback_) callback_->OnEvent(*this, event, flush);
  if (fullness_ > threshold && !flush) {
    AVC_HRD_LOG("%s[%zu] buffer overflow %0.1f bit", CpbEventKindName(event.kind), size_t{event.n},
                fullness_ - threshold);
    Flag(kHrdOverflow);
  }
  if (fullness_ < 0) {
    AVC_HRD_LOG("%s[%zu] buffer underflow %0.1f bit", CpbEventKindName(event.kind), size_t{event.n}, fullness_);
    Flag(kHrdUnderflow);
  }
}

}  // namespace bitstream
