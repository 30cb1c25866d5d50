// Offers the core's clock, which follows the stream's time stamps, as the graph's reference clock.
#pragma once

#include <cstdint>
#include <functional>

#include "dshow/reference_clock.h"

namespace DMX {

/// An object of its own, not a part of the filter: the filter holds its sync source, which may be this.
class ReferenceClockWrapper final : public dshow::CBaseReferenceClock {
 public:
  /// Tells the time in units of 100 ns, on any thread.
  using Source = std::function<int64_t()>;

  /// Once this returns, the previous source is no longer called. Without one, the system's time is reported.
  void SetSource(Source source);

  REFERENCE_TIME GetPrivateTime() override;
  /// Follows every correction of the source, backwards too.
  STDMETHODIMP GetTime(REFERENCE_TIME* time) override;

 private:
  dshow::CCritSec source_lock_;
  Source source_;
};

}  // namespace DMX
