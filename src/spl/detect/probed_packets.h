// The packets of a stream whose codec is being probed, kept so that the stream that takes the detector's place
// begins with them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "spl/detect/detect_private_ps.h"
#include "spl/detect/probe_budget.h"
#include "spl/frame/event.h"

namespace SPL {

/// Each packet whole, as its container handed it out: its header and the bytes from its start code on. No packet is
/// kept whose payload the probe has let go of, so that the stream begins with the data that its probe looks at.
/// What all the streams of a container keep counts against one budget, where the one that keeps most gives them up.
template <class Hdr>
class ProbedPackets final : public ProbeBudget::Member {
 public:
  /// Beyond this, the packets kept so far go: the stream then begins with later ones. What the probe looks at fits
  /// its largest buffer, and the packets that hold it are little more.
  static constexpr size_t kMostBytes = kLargestProbeBuffer;

  ProbedPackets() = default;
  ProbedPackets(const ProbedPackets&) = delete;
  ProbedPackets& operator=(const ProbedPackets&) = delete;
  ~ProbedPackets() { Free(); }

  /// The budget that the packets kept from now on count against.
  void SetBudget(const std::shared_ptr<ProbeBudget>& budget) {
    if (budget == budget_) return;
    Free();
    budget_ = budget;
  }

  /// The packet that `event` begins, of which the event holds the first `size` bytes. `probed`: the bytes that the
  /// probe had been given before its payload. A packet that begins where the last one kept did is that packet again,
  /// from input that is parsed once more, and replaces it; one that begins before is not kept again.
  void Begin(const BaseEventParser<Hdr>& event, uint32_t size, uint64_t probed) {
    const uint64_t position = event.GetPosition();
    if (!packets_.empty() && position <= packets_.back().position) {
      open_ = position == packets_.back().position;
      if (!open_) return;
      probed = packets_.back().probed;
      held_ -= packets_.back().bytes.size();
      packets_.pop_back();
      Account();
    }
    open_ = true;
    packets_.push_back({*event.GetHeader(), position, probed, {}, event.IsDiscontinuity()});
    Append(event.GetData(), size);
  }

  /// Bytes that continue the packet: `size` from `position` on, of which those that it holds already are passed over.
  void Continue(uint64_t position, const uint8_t* data, uint32_t size) {
    if (!open_) return;
    const uint64_t end = packets_.back().End();
    if (position > end || position + size <= end) return;
    const auto held = static_cast<uint32_t>(end - position);
    Append(data + held, size - held);
  }

  /// The probe has let go of the bytes before `released`, of those counted as `probed` in `Begin`: the packets that
  /// lie wholly before them go.
  void DropProbed(uint64_t released) {
    if (packets_.size() < 2 || packets_[1].probed > released) return;
    while (packets_.size() > 1 && packets_[1].probed <= released) {
      held_ -= packets_.front().bytes.size();
      packets_.pop_front();
    }
    Account();
  }

  /// Hands each packet to `stream` as its container would: its header's event, then what the event left.
  template <class Stream>
  void Replay(Stream& stream) {
    for (Packet& packet : packets_) {
      BaseEventParser<Hdr> event(&packet.header, packet.position, packet.bytes.data(),
                                 static_cast<uint32_t>(packet.bytes.size()), packet.discontinuity);
      SkipInfo skip;
      if (!stream.OnEvent(&event, &skip)) continue;
      for (size_t done = std::min<size_t>(skip.skip, packet.bytes.size()); done < packet.bytes.size();) {
        const auto left = static_cast<uint32_t>(packet.bytes.size() - done);
        if (!stream.OnData(packet.position + done, packet.bytes.data() + done, left, &skip, false) || skip.skip == 0) {
          break;
        }
        done += std::min(skip.skip, left);
      }
    }
  }

  /// Whether the packet last begun is kept, so that a stream that has been given it can take its rest.
  bool IsLastPacketOpen() const { return open_ && !packets_.empty(); }
  bool IsEmpty() const { return packets_.empty(); }
  size_t GetHeldBytes() const { return held_; }
  void Free() { Release(false); }

 private:
  struct Packet {
    Hdr header;
    uint64_t position;
    uint64_t probed;
    std::vector<uint8_t> bytes;
    bool discontinuity;

    uint64_t End() const { return position + bytes.size(); }
  };

  uint64_t GetAwaitedBytes() const override { return taken_; }
  void GiveUp() override { Release(true); }

  void Append(const uint8_t* data, uint32_t size) {
    // The budget may have this one give up what it keeps, and then the packet goes with the others.
    if (held_ + size > kMostBytes || (budget_ && !budget_->Claim(*this, size))) {
      Release(held_ + size > kMostBytes);
      return;
    }
    std::vector<uint8_t>& bytes = packets_.back().bytes;
    bytes.insert(bytes.end(), data, data + size);
    held_ += size;
    taken_ += size;
  }

  /// Tells the budget what is kept now.
  void Account() {
    if (budget_) budget_->Update(*this, held_);
  }

  void Release(bool gave_up) {
    packets_.clear();
    held_ = taken_ = 0;
    open_ = false;
    if (budget_) budget_->Leave(*this, gave_up);
  }

  std::shared_ptr<ProbeBudget> budget_;  // shared, as the container may go before its detectors
  std::deque<Packet> packets_;
  size_t held_ = 0;
  uint64_t taken_ = 0;  // since the first packet kept
  bool open_ = false;   // the packet last begun is the last one kept, and its bytes are taken
};

}  // namespace SPL
