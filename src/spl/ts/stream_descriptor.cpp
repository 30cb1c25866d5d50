#include "spl/ts/stream_descriptor.h"

#include <algorithm>
#include <array>
#include <map>
#include <span>
#include <utility>

#include "spl/ts/audio_frame_run.h"

namespace SPL_TS {
namespace {

bool IsKnownStride(size_t stride) { return stride >= kPacketSize && stride <= kMaxPacketStride && stride % 4 == 0; }

/// What the packets of a probe buffer add up to.
class Census {
 public:
  /// A header that does not parse or lies off the stride: the run since the last fault ends. Until the next packet
  /// at the stride, the 0x47 bytes in the payload of one whose sync byte was lost are one fault.
  void AddFault() {
    BreakRun();
    if (!std::exchange(sync_lost_, true)) ++faults_;
  }

  void AddStrideError() {
    AddFault();
    ++stride_errors_;
  }

  /// Whether the packet goes on with a PID of the run, at the counter that it has reached.
  bool Continues(const TSPacketHdr& header) const {
    const auto track = tracks_.find(header.GetPID());
    return run_.contains(header.GetPID()) && IsContinuous(track->second.counter, header.GetContinuityCounter());
  }

  /// True once the packet's PID has run long enough to leave no doubt.
  bool Add(const TSPacketHdr& header) {
    const uint16_t pid = header.GetPID();
    sync_lost_ = false;
    Track& track = tracks_[pid];
    const bool seen = track.packets++ > 0;
    const uint8_t previous = std::exchange(track.counter, header.GetContinuityCounter());
    const bool continues = !seen || pid == kNullPid || IsContinuous(previous, track.counter);
    if (seen && pid != kNullPid && continues) {
      ++continued_;
      advanced_ += track.counter != previous;
    } else if (seen && pid != kNullPid) {
      ++faults_;
      ++counter_breaks_;
    }
    // The run holds a PID to its counter from the PID's first packet in the run on.
    if (!continues && run_.contains(pid)) {
      BreakRun();
      run_[pid] = 0;
      return false;
    }
    ++run_packets_;
    ++packets_;
    // One PID alone convinces where sync is lost seldom: a bit error in one sync byte must not spoil the rest.
    return ++run_[pid] > kLongRun && (run_.size() > 1 || HasRareStrideErrors());
  }

  /// The last run has many PIDs, or fills the buffer: as a small multiplex with a PAT does, or a recording of one PID,
  /// which has no tables at all.
  bool HasConvincingRun(size_t stride, size_t buffer_size) const {
    constexpr uint32_t kShortestRecording = 7;
    if (run_packets_ >= 21 && run_.size() > 7) return true;
    if (stride_errors_ != 0 || stride * (run_packets_ + 1) <= buffer_size) return false;
    return run_packets_ >= kShortestRecording || (run_packets_ >= 5 && run_.size() >= 3 && run_.contains(kPatPid));
  }

  /// A damaged multiplex that is too short for a total: bit errors break a counter, send a packet to a PID of its own
  /// or spoil a sync byte now and then, where bytes that show 0x47 at a stride by chance have PIDs and counters at
  /// random, so that nearly none of their packets continues another.
  bool HasFewFaults() const { return continued_ > kLongRun && (faults_ + Strays()) * kContinuedPerFault <= continued_; }

  /// A multiplex with junk between every few packets, as where a capture loses sync again and again: its runs are too
  /// short to convince, but behind each gap at least two packets take their PIDs' counters one further, as hardly any
  /// bytes that show 0x47 at a stride by chance do, even where the same bytes come again and again.
  bool HasCountersGoingOnAcrossGaps() const {
    constexpr uint32_t kAdvancedPerGap = 2;
    const uint32_t sync_losses = faults_ - counter_breaks_;
    return advanced_ > kLongRun && (counter_breaks_ + Strays()) * kContinuedPerFault <= advanced_ &&
           sync_losses * kAdvancedPerGap <= advanced_;
  }

  /// A damaged multiplex: no long run, but very many packets for each loss of sync.
  bool HasConvincingTotal() const { return packets_ > 1000 && tracks_.size() >= 5 && HasRareStrideErrors(); }

 private:
  static constexpr uint32_t kLongRun = 50;
  static constexpr uint32_t kContinuedPerFault = 16;

  /// A PID over the whole buffer.
  struct Track {
    uint8_t counter = 0;
    uint32_t packets = 0;
  };

  void BreakRun() {
    run_.clear();
    run_packets_ = 0;
  }

  /// PIDs with one packet, but the null PID: a bit error's, or bytes that show 0x47 by chance.
  uint32_t Strays() const {
    return static_cast<uint32_t>(std::ranges::count_if(tracks_, [](const auto& entry) {
      const auto& [pid, track] = entry;
      return pid != kNullPid && track.packets == 1;
    }));
  }

  bool HasRareStrideErrors() const { return stride_errors_ == 0 || packets_ / stride_errors_ > 50; }

  std::map<uint16_t, Track> tracks_;
  std::map<uint16_t, uint32_t> run_;  // packets by PID since the last fault
  uint32_t run_packets_ = 0;
  uint32_t packets_ = 0;         // not counting those that break the run
  uint32_t continued_ = 0;       // packets that continue their PID's counter, not counting the null PID's
  uint32_t advanced_ = 0;        // of those, packets one past their PID's last counter
  uint32_t faults_ = 0;          // losses of sync, and packets that break their PID's counter
  uint32_t counter_breaks_ = 0;  // the packets among those faults
  uint32_t stride_errors_ = 0;
  bool sync_lost_ = false;  // since the last packet at the stride
};

/// Whether `last`, the buffer's last packet, read with a good sync byte, goes on with a PID of the run.
bool IsLastOfRun(const Census& census, TSPacketHdr& header, std::span<const uint8_t> last) {
  std::array<uint8_t, kMaxPacketStride> packet{};
  std::ranges::copy(last, packet.begin());
  packet[0] = kSyncByte;
  if (!header.Parse(packet.data(), static_cast<uint32_t>(last.size()))) return false;
  return (header.HasPayload() || header.HasValidAdaptationField()) && census.Continues(header);
}

/// Whether a sync byte begins each packet at one stride from the buffer's first packet to its end, whatever the
/// headers and counters say: damage spoils those, and leaves the sync bytes in place. Other bytes show 0x47 at a
/// stride over a few packets by chance only. Each stride looks at each byte once at most.
bool HasSyncBytesOnOneStride(const uint8_t* data, uint32_t size, uint8_t& packet_size) {
  constexpr uint32_t kFewestPackets = 7;
  for (uint32_t stride = kPacketSize; stride <= kMaxPacketStride; stride += 4) {
    if (size < kFewestPackets * stride) break;
    for (uint32_t first = 0; first < stride; ++first) {
      uint32_t at = first;
      while (at < size && data[at] == kSyncByte) at += stride;
      if (at >= size) {
        packet_size = static_cast<uint8_t>(stride);
        return true;
      }
    }
  }
  return false;
}

}  // namespace

bool TSStreamDescriptor::Detect(const uint8_t* data, uint32_t size) {
  if (!DetectPackets(data, size)) return false;
  // Each frame of a bare audio stream is checked by more than the one byte that stands for a packet's sync byte.
  return !IsRunOfAudioFrames(data, size) || SetValid(false);
}

bool TSStreamDescriptor::DetectPackets(const uint8_t* data, uint32_t size) {
  Census census;
  TSPacketHdr header;
  const uint8_t* const end = data + size;
  const uint8_t* previous = nullptr;
  bool at_stride = false;  // `scan` lies where the stride puts the next packet
  for (const uint8_t* scan = data; static_cast<size_t>(end - scan) >= kPacketSize;) {
    // A sync byte spoilt by a bit error, with the packets going on at the stride behind it: else the probe would look
    // for the next among the 0x47 bytes of the payload.
    if (at_stride && *scan != kSyncByte && static_cast<size_t>(end - scan) > packet_size_ &&
        scan[packet_size_] == kSyncByte) {
      census.AddStrideError();
      previous = scan;
      scan += packet_size_;
      continue;
    }
    // The same in the buffer's last packet, which nothing follows: its header must show that it goes on with the run.
    if (at_stride && *scan != kSyncByte && static_cast<size_t>(end - scan) <= packet_size_ &&
        IsLastOfRun(census, header, {scan, end})) {
      if (census.Add(header)) return SetValid();
      break;
    }
    at_stride = false;
    const uint8_t* const packet = std::find(scan, end, kSyncByte);
    const auto available = static_cast<uint32_t>(end - packet);
    if (available < kPacketHeaderSize) break;
    scan = packet + 1;
    if (!header.Parse(packet, available)) {
      census.AddFault();
      continue;
    }
    const auto stride = previous ? static_cast<size_t>(packet - previous) : packet_size_;
    previous = packet;
    // Another stride is taken where the packet's successor keeps to it. Where the successor keeps to the last one
    // instead, the bytes before the packet were junk, as the header of an RTP datagram is before its packets.
    const bool next_in_step = available > packet_size_ && packet[packet_size_] == kSyncByte;
    const bool junk_before =
        stride != packet_size_ && next_in_step && available > stride && packet[stride] != kSyncByte;
    if (!IsKnownStride(stride) || junk_before) {
      census.AddStrideError();
      // The first packet behind junk begins a run of its own where the next sync byte lies a stride behind it; else
      // the probe would go on among the 0x47 bytes of its payload, and lose the packets behind it too.
      if (next_in_step) {
        scan = packet + packet_size_;
        at_stride = true;
        if (census.Add(header)) return SetValid();
      }
      continue;
    }
    packet_size_ = static_cast<uint8_t>(stride);
    scan = packet + std::min<size_t>(stride, available);
    at_stride = true;
    if (census.Add(header)) return SetValid();
  }
  return census.HasConvincingRun(packet_size_, size) || census.HasFewFaults() ||
         census.HasCountersGoingOnAcrossGaps() || census.HasConvincingTotal() ||
         HasSyncBytesOnOneStride(data, size, packet_size_);
}

}  // namespace SPL_TS
