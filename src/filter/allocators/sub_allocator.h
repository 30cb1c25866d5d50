// An output pin's allocator: its samples are windows on the input ring, so units go downstream without a copy.
#pragma once

#include <atomic>
#include <memory>

#include "filter/allocators/allocator_base.h"

namespace DMX {

/// `SetParent` and `GetSample` belong to one thread at a time; samples may be released on any. The spare samples are
/// kept for reuse, but after a sink has let many pile up and then returned them at once, only `kMostSpares` of them.
class CSubAllocator final : public dshow::CBaseAllocator {
 public:
  /// Far more than a sink that keeps up ever holds; each costs some 200 bytes.
  static constexpr size_t kMostSpares = 1024;

  explicit CSubAllocator(CAllocatorBase* parent);
  ~CSubAllocator() override;

  /// Costs one comparison if nothing changes, so a pin can name the current ring before every unit. Samples that are
  /// out keep their own ring alive.
  void SetParent(CAllocatorBase* parent) {
    if (parent_ != parent) parent_ = parent;
  }
  bool HasParent() const { return static_cast<bool>(parent_); }  // Nothing here asks: a pin names one before each unit.

  /// A read-only sample of exactly `unit`; null without a parent. It holds every buffer that the unit spans; a unit
  /// from outside the parent's window is copied. Throws `std::bad_alloc` when memory runs out.
  dshow::ComPtr<IMediaSample> GetSample(std::span<const uint8_t> unit);

  /// Keeps no more than `kMostSpares` spare samples, however many came back since the last `GetSample` that looked.
  /// For the thread of `GetSample`, or while that is kept out.
  void TrimSpares();

  /// There are no empty buffers to be had.
  STDMETHODIMP GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override;
  /// Has nothing to do: a sample finds its own way back when its last reference goes.
  STDMETHODIMP ReleaseBuffer(IMediaSample*) override { return S_OK; }

 private:
  struct Sample;
  static constexpr size_t kCacheLineSize = 64;

  /// The first of the spare samples, of which there is at least one afterwards.
  Sample& NextSpare();
  /// The samples that have come back, but no more than `kMostSpares` and one for each thread that is giving one back at
  /// that moment: the others are deleted.
  Sample* TakeReturned();
  /// Deletes the samples of `list` and counts them off `made_`.
  void Delete(Sample* list);
  void Recycle(Sample& sample);
  /// Leaves the deletion to the last sample that comes back, if any is out.
  void OnFinalRelease() override;

  dshow::ComPtr<CAllocatorBase> parent_;
  // Two linked lists, so that no lock is needed: any thread pushes on `returned_`, and `GetSample` takes that list
  // whole when `spare_` has run out. They own the samples that are not out; when the allocator goes, none is.
  Sample* spare_ = nullptr;
  int64_t lent_ = 0;  ///< Samples handed out so far.
  int64_t made_ = 0;  ///< Samples that exist, out or not.

  // Written for each sample by the thread that releases it. Were `GetSample` to touch their cache line as often, that
  // would cost more than all the parsing.
  alignas(kCacheLineSize) std::atomic<Sample*> returned_ = nullptr;
  /// Less one for each sample that came back; `lent_` is added only once the last reference is gone.
  std::atomic<int64_t> balance_ = 0;
};

}  // namespace DMX
