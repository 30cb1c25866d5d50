/*
 * Feeds the access units of a stream to one leaky bucket for each delivery schedule, counted once
 * as NAL and once as VCL data, and turns what the buckets flag into a verdict for each kind. The
 * buffering period and picture timing calls prepare the models and mark their values as pending.
 * AddPicture uses those values and clears the marks, so it must come last for its access unit. At
 * an n_ of 0 the next buffering period starts a new stream, and Finish puts the count back to 0.
 */
#include "bitstream/avc/hrd_verifier.h"

#include <algorithm>

#include "bitstream/avc/hrd_report.h"

namespace bitstream {
namespace {

// One violated schedule condemns the whole kind. Without schedules, or when no model took an
// access unit, none_of holds and nothing counts as checked.
HrdVerdict Judge(AvcHrdVerifier::Schedules& schedules, uint32_t& flags) {
  flags = 0;
  for (AvcLeakyBucket& model : schedules) {
    model.queue.Flush();
    flags |= model.queue.flags();
  }
  if (std::ranges::none_of(schedules, &AvcLeakyBucket::checked)) return kHrdNotChecked;
  return flags == 0 ? kHrdConforming : kHrdViolated;
}

// Compares everything but n by lending the new record the last one's number, so a run of equal
// parameters leaves one entry that carries the number of its first access unit.
void RecordChange(std::vector<HrdParametersRecord>& history, const HrdParametersRecord& now) {
  HrdParametersRecord earlier = now;
  if (!history.empty()) earlier.n = history.back().n;
  if (history.empty() || history.back() != earlier) history.push_back(now);
}

}  // namespace

void AvcHrdVerifier::SetBufferingPeriod(const AvcInitialDelays& initial_cpb_removal_delay,
                                        const AvcInitialDelays& initial_cpb_removal_delay_offset, const avc_sps* sps) {
  // Comes before the look at the SPS, so the last stream's results go even when the SPS is
  // ignored.
  if (n_ == 0) Reset();
  if (!sps || !sps->vui_parameters_present_flag || !sps->vui_parameters.timing_info_present_flag) return;
  const avc_vui& vui = sps->vui_parameters;
  tc_ = static_cast<double>(vui.num_units_in_tick) / vui.time_scale;
  buffering_period_pending_ = true;
  for (const AvcHrdKind kind : {kAvcNalHrd, kAvcVclHrd}) {
    StartPeriod(kind == kAvcNalHrd ? nal_hrd : vcl_hrd, vui.Hrd(kind), initial_cpb_removal_delay[kind],
                initial_cpb_removal_delay_offset[kind]);
  }
}

void AvcHrdVerifier::SetBufferingPeriod(const avc_buffering_period& period, const AvcSpsArray& sps_array) {
  SetBufferingPeriod(period.initial_cpb_removal_delay, period.initial_cpb_removal_delay_offset,
                     FindParameterSet(sps_array, period.seq_parameter_set_id));
}

void AvcHrdVerifier::StartPeriod(Schedules& schedules, const avc_hrd* hrd, std::span<const uint32_t> delays,
                                 std::span<const uint32_t> offsets) const {
  if (!hrd) return;
  // Clamping before the addition keeps the count between 1 and kAvcMaxSchedules, the length of
  // both delay arrays; a cpb_cnt_minus1 of 1 gives two models. Models that stay keep their buffer
  // state across periods.
  const size_t count = std::min(hrd->cpb_cnt_minus1, kAvcMaxSchedules - 1) + 1;
  while (schedules.size() > count) schedules.pop_back();
  for (size_t i = 0; i < count; ++i) {
    AvcLeakyBucket& model = i < schedules.size() ? schedules[i] : schedules.emplace_back();
    model.current_period = {static_cast<double>(delays[i]), static_cast<double>(offsets[i]), n_};
    if (mode == kModeReport) model.buffering_period.push_back(model.current_period);
  }
}

void AvcHrdVerifier::SetPicTiming(uint32_t cpb_removal_delay, uint32_t dpb_output_delay) {
  pic_timing_pending_ = true;
  cpb_removal_delay_ = cpb_removal_delay;
  dpb_output_delay_ = dpb_output_delay;
}

void AvcHrdVerifier::SetPicTiming(const avc_pic_timing& timing) {
  // A message without delays also withdraws an earlier timing, and AddPicture then skips the unit.
  pic_timing_pending_ = false;
  if (timing.CpbDpbDelaysPresentFlag) SetPicTiming(timing.cpb_removal_delay, timing.dpb_output_delay);
}

void AvcHrdVerifier::AddPicture(const avc_sps& sps, const std::array<double, kAvcHrdKinds>& bits) {
  if (!pic_timing_pending_) {
    if (tc_ != 0) AVC_HRD_LOG("ERROR: pic_timing is unitialized");
    return;
  }
  const avc_vui& vui = sps.vui_parameters;
  Advance(nal_hrd, vui.nal_hrd_parameters, vui.low_delay_hrd_flag, bits[kAvcNalHrd]);
  Advance(vcl_hrd, vui.vcl_hrd_parameters, vui.low_delay_hrd_flag, bits[kAvcVclHrd]);
  ++n_;
  pic_timing_pending_ = buffering_period_pending_ = false;
}

void AvcHrdVerifier::Advance(Schedules& schedules, const avc_hrd& hrd, bool low_delay, double bits) const {
  for (size_t i = 0; i < schedules.size(); ++i) {
    const bool cbr = hrd.cbr_flag[i];
    const auto bit_rate = static_cast<double>(hrd.BitRate(i));
    const auto cpb_size = static_cast<double>(hrd.CpbSize(i));
    // Recorded before the model advances, because its OnEvent draws nothing while hrd_parameters
    // is empty.
    if (mode == kModeReport) RecordChange(schedules[i].hrd_parameters, {tc_, cbr, low_delay, bit_rate, cpb_size, n_});
    schedules[i].AddPicture(tc_, cbr, low_delay, bit_rate, cpb_size, bits, n_, cpb_removal_delay_,
                            buffering_period_pending_);
  }
}

void AvcHrdVerifier::Finish() {
  nal_valid = Judge(nal_hrd, nal_flags);
  vcl_valid = Judge(vcl_hrd, vcl_flags);
  // The results stay readable until the next buffering period resets them.
  n_ = 0;
  report = mode == kModeReport ? AvcHrdReport(nal_hrd, vcl_hrd) : "";
}

void AvcHrdVerifier::Reset() {
  nal_hrd.clear();
  vcl_hrd.clear();
  nal_valid = vcl_valid = kHrdNotChecked;
  nal_flags = vcl_flags = 0;
  buffering_period_pending_ = pic_timing_pending_ = false;
  report.clear();
}

}  // namespace bitstream
