#include "spl/ts/stream_descriptor.h"

#include <algorithm>
#include <bitset>
#include <map>

namespace SPL_TS {
namespace {

bool IsKnownStride(size_t stride) { return stride >= kPacketSize && stride <= kMaxPacketStride && stride % 4 == 0; }

/// What the packets of a probe buffer add up to.
class Census {
 public:
  void BreakRun() {
    run_.clear();
    run_packets_ = 0;
  }

  void AddStrideError() {
    BreakRun();
    ++stride_errors_;
  }

  /// True once the packet's PID has run long enough to leave no doubt.
  bool Add(const TSPacketHdr& header) {
    constexpr uint32_t kLongRun = 50;
    const uint16_t pid = header.GetPID();
    const uint8_t counter = header.GetContinuityCounter();
    const auto known = run_.find(pid);
    if (known != run_.end() && pid != kNullPid && !IsContinuous(known->second.counter, counter)) {
      BreakRun();
      run_[pid].counter = counter;
      continuity_error_ = true;
      return false;
    }
    PidRun& pid_run = run_[pid];
    pid_run.counter = counter;
    ++run_packets_;
    ++packets_;
    pids_.set(pid);
    // One PID alone convinces where sync is lost seldom: a bit error in one sync byte must not spoil the rest.
    return ++pid_run.packets > kLongRun && (run_.size() > 1 || HasRareStrideErrors());
  }

  /// The last run has many PIDs, or fills the buffer: as a small multiplex with a PAT does, or a recording of one PID,
  /// which has no tables at all.
  bool HasConvincingRun(size_t stride, size_t buffer_size) const {
    constexpr uint32_t kShortestRecording = 7;
    if (continuity_error_) return false;
    if (run_packets_ >= 21 && run_.size() > 7) return true;
    if (stride_errors_ != 0 || stride * (run_packets_ + 1) <= buffer_size) return false;
    return run_packets_ >= kShortestRecording || (run_packets_ >= 5 && run_.size() >= 3 && run_.contains(kPatPid));
  }

  /// A damaged multiplex: no long run, but very many packets for each loss of sync.
  bool HasConvincingTotal() const { return packets_ > 1000 && pids_.count() >= 5 && HasRareStrideErrors(); }

 private:
  struct PidRun {
    uint8_t counter = 0;
    uint32_t packets = 0;
  };

  bool HasRareStrideErrors() const { return stride_errors_ == 0 || packets_ / stride_errors_ > 50; }

  std::map<uint16_t, PidRun> run_;  // since the last fault
  uint32_t run_packets_ = 0;
  std::bitset<kPidCount> pids_;
  uint32_t packets_ = 0;
  uint32_t stride_errors_ = 0;
  bool continuity_error_ = false;
};

}  // namespace

bool TSStreamDescriptor::Detect(const uint8_t* data, uint32_t size) {
  Census census;
  TSPacketHdr header;
  const uint8_t* const end = data + size;
  const uint8_t* previous = nullptr;
  for (const uint8_t* scan = data; static_cast<size_t>(end - scan) >= kPacketSize;) {
    const uint8_t* const packet = std::find(scan, end, kSyncByte);
    const auto available = static_cast<uint32_t>(end - packet);
    if (available < kPacketHeaderSize) break;
    scan = packet + 1;
    if (!header.Parse(packet, available)) {
      census.BreakRun();
      continue;
    }
    const auto stride = previous ? static_cast<size_t>(packet - previous) : packet_size_;
    previous = packet;
    if (!IsKnownStride(stride)) {
      census.AddStrideError();
      continue;
    }
    packet_size_ = static_cast<uint8_t>(stride);
    scan = packet + std::min<size_t>(stride, available);
    if (census.Add(header)) return SetValid();
  }
  return census.HasConvincingRun(packet_size_, size) || census.HasConvincingTotal();
}

}  // namespace SPL_TS
