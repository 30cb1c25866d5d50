// Lets a thread that drops many samples in a row give them back to their allocator together.
#pragma once

#include <cstdint>
#include <utility>

namespace dshow {

/// While one is open on a thread, an allocator may keep the samples that come back on that thread and hand them over
/// all at once: when the batch closes, or when another allocator's samples begin to come. So a thread that sends
/// samples on and drops them, as an output queue's does, touches the allocator's shared state once for each batch.
/// One opened while another is open on the same thread adds nothing: the outer one goes on.
class SampleReturns {
 public:
  /// The samples kept, linked as their allocator links them.
  struct Kept {
    void* first = nullptr;
    void* last = nullptr;
    int64_t count = 0;
  };
  using HandOver = void (*)(void* allocator, Kept kept);

  SampleReturns();
  SampleReturns(const SampleReturns&) = delete;
  SampleReturns& operator=(const SampleReturns&) = delete;
  ~SampleReturns();

  /// The batch open on this thread, or null.
  static SampleReturns* Current();

  /// The samples that `allocator` keeps in this batch, which `hand_over` gives back. Those kept for another allocator
  /// are handed over first.
  Kept& KeptFor(HandOver hand_over, void* allocator) {
    if (allocator_ != allocator) {
      Close();
      hand_over_ = hand_over;
      allocator_ = allocator;
    }
    return kept_;
  }

 private:
  void Close() {
    if (void* const allocator = std::exchange(allocator_, nullptr)) hand_over_(allocator, std::exchange(kept_, {}));
  }

  const bool inner_;
  HandOver hand_over_ = nullptr;
  void* allocator_ = nullptr;
  Kept kept_;
};

}  // namespace dshow
