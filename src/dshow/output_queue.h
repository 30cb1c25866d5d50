// Delivers a pin's samples on a thread of its own, so that one slow stream does not hold up the others.
#pragma once

#include <atomic>
#include <span>
#include <thread>
#include <variant>
#include <vector>

#include "dshow/com_ptr.h"
#include "dshow/locks.h"

namespace dshow {

/// Samples, new segments and the end of the stream reach the peer one by one, in order and without delay. Once
/// the peer has refused a sample, everything is dropped until the next flush. The queue has no limit of its own:
/// the samples' allocator bounds it.
class COutputQueue {
 public:
  /// Throws if `peer` takes no samples or the thread cannot start.
  explicit COutputQueue(IPin& peer);
  COutputQueue(const COutputQueue&) = delete;
  COutputQueue& operator=(const COutputQueue&) = delete;
  /// Drops what waits, and waits for the call in progress. Flush first if the peer is not stopped and may block.
  ~COutputQueue();

  /// S_OK if queued; S_FALSE while flushing; else the peer's earlier refusal. Queuing may throw `std::bad_alloc`.
  HRESULT Receive(ComPtr<IMediaSample> sample) { return ReceiveMultiple({&sample, 1}); }
  /// The same for several, which it takes out of `samples`; the thread is woken once.
  HRESULT ReceiveMultiple(std::span<ComPtr<IMediaSample>> samples);
  void NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) { Push(Segment{start, stop, rate}); }
  void EOS() { Push(EndOfStream{}); }

  /// Whether the caller is the thread of some queue. Such a thread must not wait for a queue to end: that may be its
  /// own, or one whose ending waits for a lock that the caller would be waiting for.
  static bool IsQueueThread();

  /// Drops what waits and starts the peer's flush.
  void BeginFlush();
  /// Waits until no earlier sample can reach the peer any more, and ends its flush.
  void EndFlush();

 private:
  struct Segment {
    REFERENCE_TIME start;
    REFERENCE_TIME stop;
    double rate;
  };
  struct EndOfStream {};
  using Item = std::variant<ComPtr<IMediaSample>, Segment, EndOfStream>;

  void Push(Item item);
  HRESULT PushAll(auto items);
  void DropWaiting();
  void ThreadMain();
  bool TakeWaiting(std::vector<Item>& batch);
  void Send(Item item);

  const ComPtr<IPin> peer_;
  const ComPtr<IMemInputPin> input_;
  /// Anything but S_OK drops items.
  std::atomic<HRESULT> status_ = S_OK;

  CCritSec lock_;  ///< Guards all but the thread.
  Condition work_arrived_;
  Condition batch_done_;
  std::vector<Item> waiting_;
  bool sending_ = false;
  bool asleep_ = false;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace dshow
