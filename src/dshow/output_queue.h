// Delivers a pin's samples on a thread of its own, so that one slow stream does not hold up the others.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <new>
#include <span>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "dshow/com_ptr.h"
#include "dshow/locks.h"

namespace dshow {

/// Samples, new segments and the end of the stream reach the peer one by one, in order and without delay. Once
/// the peer has refused a sample, everything is dropped until the next flush; a refusal with a failure code is also
/// told to the owner, once for each such stop. The queue has no limit of its own:
/// the samples' allocator bounds it.
class COutputQueue {
  struct Segment {
    REFERENCE_TIME start;
    REFERENCE_TIME stop;
    double rate;
  };
  struct EndOfStream {};
  using Item = std::variant<ComPtr<IMediaSample>, Segment, EndOfStream>;

  /// Takes the lists' room from `heap`, which may be the process's.
  template <class T>
  class HeapAllocator {
   public:
    using value_type = T;
    using propagate_on_container_swap = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using is_always_equal = std::false_type;

    explicit HeapAllocator(HANDLE heap) : heap_(heap) {}
    template <class U>
    HeapAllocator(const HeapAllocator<U>& other) : heap_(other.heap()) {}  // NOLINT(google-explicit-constructor)

    T* allocate(size_t count) {
      void* const memory = count <= SIZE_MAX / sizeof(T) ? HeapAlloc(heap_, 0, count * sizeof(T)) : nullptr;
      if (!memory) throw std::bad_alloc();
      return static_cast<T*>(memory);
    }
    void deallocate(T* memory, size_t) { HeapFree(heap_, 0, memory); }

    HANDLE heap() const { return heap_; }
    template <class U>
    bool operator==(const HeapAllocator<U>& other) const {
      return heap_ == other.heap();
    }

   private:
    HANDLE heap_;
  };
  using List = std::vector<Item, HeapAllocator<Item>>;

 public:
  /// The room of a queue's two lists, as far as its backlog has grown them, for the next queue of the same pin. Grown
  /// anew after every restart, in doubling steps up to tens of KiB, the lists would leave the heap in pieces that the
  /// next steps no longer fit, and it would grow with each restart. Room that an unusual backlog has added goes back
  /// once the backlog is gone. That room comes from a heap that holds nothing but these lists: a backlog may be of any
  /// length, and the blocks of hundreds of KiB that it grows and gives back would leave holes in the process's heap
  /// that the small blocks made meanwhile cut up, so that the heap grew a little with each. Alone, their room joins
  /// again once they have shrunk.
  class Lists {
   public:
    Lists();
    Lists(const Lists&) = delete;
    Lists& operator=(const Lists&) = delete;
    ~Lists();

   private:
    friend COutputQueue;
    HANDLE heap_;  ///< The process's if no heap of its own could be made.
    List waiting_{HeapAllocator<Item>(heap_)};
    List batch_{HeapAllocator<Item>(heap_)};
  };

  /// Called on the queue's thread with the peer's failure code (not S_FALSE) when a refusal stops the queue.
  using RefusalHandler = std::function<void(HRESULT)>;

  /// Throws if `peer` takes no samples or the thread cannot start. `lists`, if given, lend their room to the queue
  /// and get it back, grown, when it ends; they must outlive it.
  explicit COutputQueue(IPin& peer, Lists* lists = nullptr, RefusalHandler on_refusal = {});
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
  void Push(Item item);
  HRESULT PushAll(auto items);
  void DropWaiting();
  void ThreadMain();
  bool TakeWaiting();
  void Send(Item item);

  const ComPtr<IPin> peer_;
  const ComPtr<IMemInputPin> input_;
  /// Anything but S_OK drops items.
  std::atomic<HRESULT> status_ = S_OK;

  Lists* const lists_;
  const RefusalHandler on_refusal_;

  CCritSec lock_;  ///< Guards all but the thread and `batch_`.
  Condition work_arrived_;
  Condition batch_done_;
  /// Trades places with `batch_`, which only the thread touches, so that neither allocates once they have grown.
  List waiting_;
  List batch_;
  bool sending_ = false;
  bool asleep_ = false;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace dshow
