// Checks an AVC stream against every schedule of its hypothetical reference decoders (H.264 Annex C).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "bitstream/avc/leaky_bucket.h"
#include "bitstream/avc/sei_payloads.h"

namespace bitstream {

enum HrdVerdict : uint32_t { kHrdViolated, kHrdConforming, kHrdNotChecked };

/// For each access unit: `SetBufferingPeriod` if it has one, `SetPicTiming`, `AddPicture`. At the end: `Finish`.
class AvcHrdVerifier {
 public:
  /// The `mode` that keeps the whole history, growing with the stream, for the report.
  static constexpr uint32_t kModeReport = 2;

  /// One model for each SchedSelIdx.
  using Schedules = std::deque<AvcLeakyBucket>;

  /// Before the first access unit of a stream it resets the verifier. An SPS that is null or has no timing is ignored.
  void SetBufferingPeriod(const AvcInitialDelays& initial_cpb_removal_delay,
                          const AvcInitialDelays& initial_cpb_removal_delay_offset, const avc_sps* sps);
  void SetBufferingPeriod(const avc_buffering_period& period, const AvcSpsArray& sps_array);

  /// Both delays count clock ticks; only the removal delay bears on the coded picture buffer.
  void SetPicTiming(uint32_t cpb_removal_delay, uint32_t dpb_output_delay);
  void SetPicTiming(const avc_pic_timing& timing);

  /// `bits` is the access unit's size as each `AvcHrdKind` counts it. Without a picture timing the unit is skipped.
  void AddPicture(const avc_sps& sps, const std::array<double, kAvcHrdKinds>& bits);

  /// Sets the verdicts, the flags and, in `kModeReport`, the report.
  void Finish();
  void Reset();

  uint32_t mode = 0;

  HrdVerdict nal_valid{};
  HrdVerdict vcl_valid{};
  uint32_t nal_flags = 0;  ///< The `HrdViolation` bits of all schedules.
  uint32_t vcl_flags = 0;
  std::string report;  ///< JSON.

  Schedules nal_hrd;
  Schedules vcl_hrd;

 private:
  void StartPeriod(Schedules& schedules, const avc_hrd* hrd, std::span<const uint32_t> delays,
                   std::span<const uint32_t> offsets) const;
  void Advance(Schedules& schedules, const avc_hrd& hrd, bool low_delay, double bits) const;

  double tc_ = 0;   ///< Seconds in a clock tick; 0 before the first buffering period.
  uint64_t n_ = 0;  ///< The next access unit.
  bool buffering_period_pending_ = false;
  bool pic_timing_pending_ = false;
  double cpb_removal_delay_ = 0;
  double dpb_output_delay_ = 0;  ///< Kept beside the removal delay; the buffer model has no use for it.
};

}  // namespace bitstream
