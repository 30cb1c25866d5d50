// Offers the core's clock, which follows the stream's time stamps, as the graph's reference clock.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>

#include "dshow/reference_clock.h"

namespace DMX {

/// An object of its own, not a part of the filter: the filter holds its sync source, which may be this.
class ReferenceClockWrapper final : public dshow::CBaseReferenceClock {
 public:
  /// Tells the time in units of 100 ns, on any thread.
  using Source = std::function<int64_t()>;

  /// Once this returns, the previous source is no longer called. Without one, the system's time is reported.
  void SetSource(Source source);

  /// The source's time, held where it would go back: a source that is replaced may lie behind the one before, and
  /// the advise thread goes by this time too.
  REFERENCE_TIME GetPrivateTime() override;
  /// Follows every correction of the source that does not set it back.
  STDMETHODIMP GetTime(REFERENCE_TIME* time) override;

 private:
  dshow::CCritSec source_lock_;  ///< Guards the rest.
  Source source_;
  REFERENCE_TIME last_time_ = std::numeric_limits<REFERENCE_TIME>::min();
};

}  // namespace DMX
