// The buffer model of one delivery schedule of the hypothetical reference decoder (H.264 C.1 and C.3).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "bitstream/avc/cpb_event_queue.h"

namespace bitstream {

// Times are in seconds, sizes in bits and initial delays in ticks of 90 kHz; `n` numbers the access units.

struct HrdParametersRecord {
  double tc;
  bool cbr_flag;
  bool low_delay_hrd_flag;
  double BitRate;
  double CpbSize;
  uint64_t n;
  bool operator==(const HrdParametersRecord&) const = default;
};

struct BufferingPeriodRecord {
  double initial_cpb_removal_delay;
  double initial_cpb_removal_delay_offset;
  uint64_t n;
};

struct AccessUnitRecord {
  double tai;  ///< Initial arrival.
  double taf;  ///< Final arrival.
  double tr;   ///< Removal.
  double b;
  uint64_t n;
};

struct ChartPoint {
  double t;
  double b;
  bool operator==(const ChartPoint&) const = default;
};

/// Each finding is logged and flagged in `queue`, and the model goes on. It cannot move, since its queue calls it.
class AvcLeakyBucket final : public CpbEventQueue::Callback {
 public:
  AvcLeakyBucket() = default;
  AvcLeakyBucket(const AvcLeakyBucket&) = delete;

  /// Advances by one access unit of `b` bits; `cpb_removal_delay` counts `tc`. The timeline starts with access unit 0,
  /// or else with the first that carries a buffering period.
  void AddPicture(double tc, bool cbr_flag, bool low_delay_hrd_flag, double BitRate, double CpbSize, double b,
                  uint64_t n, double cpb_removal_delay, bool has_buffering_period);

  /// Extends the chart.
  void OnEvent(const CpbEventQueue& source, const CpbEvent& event, bool flush) override;

  /// Whether any access unit went through the model.
  bool checked() const { return taf_prev_.has_value(); }

  CpbEventQueue queue{this};
  BufferingPeriodRecord current_period{};

  // The history. The owner appends to the first two; the others grow only once `buffering_period` has an entry.
  std::vector<HrdParametersRecord> hrd_parameters;
  std::vector<BufferingPeriodRecord> buffering_period;
  std::vector<AccessUnitRecord> access_unit;
  std::vector<ChartPoint> chart;

 private:
  std::optional<double> taf_prev_;
  std::optional<double> trn_nb_;  ///< Nominal removal of the access unit that opened the buffering period.
  double cpb_size_prev_ = 0;
};

}  // namespace bitstream
