// An output pin's allocator: its samples are windows on the input ring, so units go downstream without a copy.
#pragma once

#include <atomic>
#include <memory>
#include <span>
#include <vector>

#include "dshow/media_sample.h"
#include "dshow/sample_returns.h"
#include "filter/allocators/allocator_base.h"

namespace DMX {

/// `SetParent` and `GetSample` belong to one thread at a time; samples may be released on any. The spare samples are
/// kept for reuse, but after a sink has let many pile up and then returned them at once, only `kMostSpares` of them.
/// A sample that comes back on the delivering thread while it delivers (see `Delivery`) goes to the spares at once,
/// without an atomic operation; one that comes back on a thread with `dshow::SampleReturns` open waits for the others
/// of that batch, and they come back together, with their parts of their holds (see below).
///
/// Samples do not hold the ring's buffers one by one: the samples of one delivery whose units lie in the same buffer
/// share one hold on it, which goes when the delivery has ended and the last of those samples has come back. A sample
/// that a sink keeps thus keeps its bytes, on whatever thread it is released, and holds no buffer but its own, so that
/// the ring can lap it. A unit across a buffer boundary holds its buffers alone.
class CSubAllocator final : public dshow::CBaseAllocator {
 public:
  /// Far more than a sink that keeps up ever holds; each costs some 200 bytes.
  static constexpr size_t kMostSpares = 1024;

  explicit CSubAllocator(CAllocatorBase* parent);
  ~CSubAllocator() override;

  /// Costs one comparison if nothing changes, so a pin can name the current ring before every unit. Samples that are
  /// out keep their own ring alive.
  void SetParent(CAllocatorBase* parent) {
    if (parent_ != parent) ChangeParent(parent);
  }
  bool HasParent() const { return static_cast<bool>(parent_); }  // Nothing here asks: a pin names one before each unit.

  /// A read-only sample of exactly `unit`; null without a parent. It holds every buffer that the unit spans; a unit
  /// from outside the parent's window is copied. Throws `std::bad_alloc` when memory runs out. The hold is shared with
  /// the other units in its buffer until the next `Delivery` ends, `TrimSpares` runs or the parent changes: one of
  /// these must follow, or released samples would go on stalling the ring.
  dshow::ComPtr<dshow::CMediaSample> GetSample(std::span<const uint8_t> unit);

  /// Marks the span in which the thread of `GetSample` sends samples on, and takes those that come back meanwhile on
  /// that thread straight to the spares. It must not overlap a `GetSample`.
  class Delivery {
   public:
    explicit Delivery(CSubAllocator& allocator) : allocator_(allocator) {
      allocator_.delivering_thread_.store(CurrentThread(), std::memory_order_relaxed);
    }
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;
    ~Delivery() {
      allocator_.delivering_thread_.store(nullptr, std::memory_order_relaxed);
      allocator_.CountBackDelivered();
      allocator_.EndShare();
    }

   private:
    CSubAllocator& allocator_;
  };

  /// Lets go of one of this allocator's samples, as its `Release` would, but inline: for the thread that delivers it.
  static void ReleaseDelivered(dshow::CMediaSample& sample);

  /// Keeps no more than `kMostSpares` spare samples, however many came back since the last `GetSample` that looked,
  /// and lets the samples that are out alone hold the ring. For the thread of `GetSample`, or while that is kept out.
  void TrimSpares();

  /// There are no empty buffers to be had.
  STDMETHODIMP GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override;
  /// Has nothing to do: a sample finds its own way back when its last reference goes.
  STDMETHODIMP ReleaseBuffer(IMediaSample*) override { return S_OK; }

 private:
  struct Sample;
  struct SharedHold;
  static constexpr size_t kCacheLineSize = 64;

  /// Tells the threads apart as their identifiers do, but is read from a register, where `GetCurrentThreadId` is a call
  /// into another module for each sample that comes back.
  static const void* CurrentThread() { return NtCurrentTeb(); }

  /// Whether `unit` lies within `bytes`; a unit without bytes lies nowhere.
  static bool Within(std::span<const uint8_t> unit, std::span<const uint8_t> bytes) {
    return unit.data() && unit.data() >= bytes.data() && unit.data() + unit.size() <= bytes.data() + bytes.size();
  }

  /// Whether `unit` lies in the current shared hold.
  bool IsShared(std::span<const uint8_t> unit) const;
  /// Puts `sample` into the current shared hold.
  void Share(Sample& sample);
  /// Lends the first spare, `sample`, over `unit`.
  dshow::ComPtr<dshow::CMediaSample> LendNext(Sample& sample, std::span<const uint8_t> unit);
  /// `GetSample` for all but a unit in the current shared hold while a spare is at hand.
  dshow::ComPtr<dshow::CMediaSample> GetSampleAnew(std::span<const uint8_t> unit);
  /// Out of line, as it runs only when the ring changes.
  void ChangeParent(CAllocatorBase* parent);
  /// Where there is no spare sample: the first of those that came back, else a new one.
  Sample& RefillSpares();
  /// For a unit that does not lie in the current shared hold: holds its bytes for `sample`, with a new shared hold
  /// where they lie in one buffer, and returns what the sample shows: `unit`, or a copy of a unit from outside the
  /// parent's window.
  std::span<const uint8_t> HoldAnew(Sample& sample, std::span<const uint8_t> unit);
  /// The samples that have come back, but no more than `kMostSpares` and one for each thread that is giving one back at
  /// that moment: the others are deleted.
  Sample* TakeReturned();
  /// Deletes the samples of `list` and counts them off `made_`.
  void Delete(Sample* list);
  /// Inline for a sample that shows the ring's bytes and comes back on the thread that delivers it, as from a sink
  /// that keeps none; the others take the general road.
  void Recycle(Sample& sample);
  void RecycleAnew(Sample& sample);
  bool IsDelivering() const { return delivering_thread_.load(std::memory_order_relaxed) == CurrentThread(); }
  /// Takes a sample that came back while this thread delivers straight to the spares.
  void TakeBack(Sample& sample);
  /// Handed over at once when a batch has kept this many.
  static constexpr int64_t kMostKept = 64;
  /// Puts the samples of a `dshow::SampleReturns` batch back, as one list.
  static void HandOverKept(void* allocator, dshow::SampleReturns::Kept kept);
  void Return(Sample& first, Sample& last, int64_t count);
  /// Leaves the deletion to the last sample that comes back, if any is out.
  void OnFinalRelease() override;
  /// Takes no more samples into the current shared hold, and leaves it to the last of them that comes back.
  void EndShare();
  /// Gives back the parts of `count` samples in a hold, where `lent` may not be touched.
  static void LetGo(SharedHold& hold, int64_t count);
  /// Takes a hold that nothing uses any more, on the thread of `GetSample`, for the next buffer.
  void Keep(SharedHold& hold);
  /// Gives back at once what came back of earlier holds during a `Delivery`.
  void CountBackDelivered();

  dshow::ComPtr<CAllocatorBase> parent_;
  // Two linked lists, so that no lock is needed: any thread pushes on `returned_`, and `GetSample` takes that list
  // whole when `spare_` has run out. They own the samples that are not out; when the allocator goes, none is.
  Sample* spare_ = nullptr;
  int64_t lent_ = 0;  ///< Samples handed out so far.
  int64_t made_ = 0;  ///< Samples that exist, out or not.
  /// The hold that the next unit in its bytes shares, or null. Only the thread of `GetSample` touches it.
  SharedHold* shared_ = nullptr;
  /// The earlier holds of which samples have come back during the current `Delivery`, linked through `back_next`. Most
  /// samples of a delivery are of such a hold, so they are counted off it once, as the delivery ends: until then their
  /// buffers stay held, but only this thread, which is busy delivering, would fill them.
  SharedHold* delivered_back_ = nullptr;
  /// A hold that this thread saw go, ready for the next buffer: where a delivery's samples all come back within it, as
  /// from a sink that never blocks, each delivery would otherwise take one from the heap, and with small pushes that is
  /// one for every push.
  SharedHold* spare_hold_ = nullptr;

  // Written for each sample by the thread that releases it. Were `GetSample` to touch their cache line as often, that
  // would cost more than all the parsing.
  alignas(kCacheLineSize) std::atomic<Sample*> returned_ = nullptr;
  /// Less one for each sample that came back; `lent_` is added only once the last reference is gone.
  std::atomic<int64_t> balance_ = 0;
  /// The thread within a `Delivery`, or null. Only that thread finds itself here, so it alone takes a sample to
  /// `spare_` and counts it off `lent_`, which the other threads never touch. Each sample that comes back reads it, so
  /// it shares the line that they write, not that of `spare_`.
  std::atomic<const void*> delivering_thread_ = nullptr;
};

/// The fields that each unit touches, `shared` and `next`, share the sample's line of those that each use touches.
struct CSubAllocator::Sample final : dshow::CMediaSample {
  explicit Sample(CSubAllocator& allocator) : CMediaSample(allocator) {}
  void OnFinalRelease() final { static_cast<CSubAllocator&>(allocator()).Recycle(*this); }
  /// `Release`, with the return to the allocator inline.
  void ReleaseInline() {
    if (DropsLastReference()) OnFinalRelease();
  }

  /// What keeps the unit's bytes where it lies in one buffer; else `hold` does, or keeps the ring's first for a copy.
  SharedHold* shared = nullptr;
  Sample* next = nullptr;
  BufferHold hold;
  std::vector<uint8_t> copy;
};

/// Counted as the allocator counts its samples: `lent` by the delivering thread alone, without an atomic operation,
/// while the hold is current; `balance` by the other threads, and by all once it is not.
struct CSubAllocator::SharedHold {
  static constexpr size_t kCacheLineSize = 64;

  BufferHold hold;
  std::span<const uint8_t> bytes;  ///< Any unit within these stays as it is.
  const CAllocatorBase* ring = nullptr;
  int64_t lent = 0;
  /// Samples that came back during a `Delivery` after the hold was no longer current, not yet counted off `balance`.
  int64_t back = 0;
  SharedHold* back_next = nullptr;
  alignas(kCacheLineSize) std::atomic<int64_t> balance = 0;
};

// Inline, as every unit takes a sample: most find a spare at hand and lie in the buffer of the one before them.
inline dshow::ComPtr<dshow::CMediaSample> CSubAllocator::GetSample(std::span<const uint8_t> unit) {
  if (!spare_ || !IsShared(unit)) [[unlikely]]
    return GetSampleAnew(unit);
  Share(*spare_);
  return LendNext(*spare_, unit);
}

inline void CSubAllocator::ReleaseDelivered(dshow::CMediaSample& sample) {
  static_cast<Sample&>(sample).ReleaseInline();
}

inline void CSubAllocator::Recycle(Sample& sample) {
  // A sample in a shared hold neither holds buffers of its own nor shows a copy.
  if (!sample.shared || !IsDelivering()) [[unlikely]]
    return RecycleAnew(sample);
  TakeBack(sample);
}

inline void CSubAllocator::TakeBack(Sample& sample) {
  SharedHold* const shared = std::exchange(sample.shared, nullptr);
  if (shared && shared == shared_) {
    --shared_->lent;
  } else if (shared && shared->back++ == 0) {
    shared->back_next = std::exchange(delivered_back_, shared);
  }
  // The allocator lives on: the pin that delivers holds it.
  sample.next = std::exchange(spare_, &sample);
  --lent_;
}

inline bool CSubAllocator::IsShared(std::span<const uint8_t> unit) const {
  return shared_ && shared_->ring == parent_.get() && Within(unit, shared_->bytes);
}

inline void CSubAllocator::Share(Sample& sample) {
  sample.shared = shared_;
  ++shared_->lent;
}

inline dshow::ComPtr<dshow::CMediaSample> CSubAllocator::LendNext(Sample& sample, std::span<const uint8_t> unit) {
  spare_ = sample.next;
  // The next spare was last written by the thread that gave it back; its lines, `shared` and `next` among them,
  // arrive while this unit goes out.
  if (spare_) spare_->Prefetch();
  ++lent_;
  return sample.Lend({const_cast<uint8_t*>(unit.data()), unit.size()});
}

}  // namespace DMX
