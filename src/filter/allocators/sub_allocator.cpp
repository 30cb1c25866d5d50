#include "filter/allocators/sub_allocator.h"

#include <atomic>
#include <span>
#include <utility>
#include <vector>

namespace DMX {

CSubAllocator::CSubAllocator(CAllocatorBase* parent) : parent_(parent) {}

CSubAllocator::~CSubAllocator() {
  EndShare();
  delete spare_hold_;
  Delete(spare_);
  Delete(returned_.load(std::memory_order_acquire));
}

void CSubAllocator::Delete(Sample* list) {
  for (; list; --made_) std::unique_ptr<Sample>(std::exchange(list, list->next)).reset();
}

void CSubAllocator::ChangeParent(CAllocatorBase* parent) {
  EndShare();
  parent_ = parent;
}

CSubAllocator::Sample& CSubAllocator::RefillSpares() {
  spare_ = TakeReturned();
  if (!spare_) {
    spare_ = std::make_unique<Sample>(*this).release();
    ++made_;
  }
  return *spare_;
}

CSubAllocator::Sample* CSubAllocator::TakeReturned() {
  Sample* const returned = returned_.exchange(nullptr, std::memory_order_acquire);
  // The samples that are not out bound the length of the list, so it need not be walked unless they are too many. Its
  // nodes were last written by the threads that gave them back: following them one by one waits for each.
  const int64_t out = lent_ + balance_.load(std::memory_order_relaxed);
  if (made_ - out <= static_cast<int64_t>(kMostSpares)) return returned;
  Sample* last = returned;
  for (size_t kept = 1; last && last->next && kept < kMostSpares; ++kept) last = last->next;
  if (last) Delete(std::exchange(last->next, nullptr));
  return returned;
}

void CSubAllocator::TrimSpares() {
  EndShare();
  Sample* const returned = returned_.exchange(nullptr, std::memory_order_acquire);
  Sample** end = &spare_;
  size_t kept = 0;
  for (; *end && kept < kMostSpares; ++kept) end = &(*end)->next;
  if (kept == kMostSpares) {
    Delete(std::exchange(*end, nullptr));
    Delete(returned);
    return;
  }
  *end = returned;
  for (; *end && kept < kMostSpares; ++kept) end = &(*end)->next;
  Delete(std::exchange(*end, nullptr));
}

dshow::ComPtr<dshow::CMediaSample> CSubAllocator::GetSampleAnew(std::span<const uint8_t> unit) {
  if (!parent_) return nullptr;
  // The spares have run out, and those that came back meanwhile are taken; or the unit lies in another buffer.
  Sample& sample = spare_ ? *spare_ : RefillSpares();
  if (IsShared(unit)) {
    Share(sample);
  } else {
    unit = HoldAnew(sample, unit);
  }
  return LendNext(sample, unit);
}

std::span<const uint8_t> CSubAllocator::HoldAnew(Sample& sample, std::span<const uint8_t> unit) {
  EndShare();
  std::span<const uint8_t> covered;
  BufferHold hold = parent_->Hold(unit, covered);
  if (hold && Within(unit, covered)) {
    shared_ = spare_hold_ ? std::exchange(spare_hold_, nullptr) : new SharedHold;
    shared_->hold = std::move(hold);
    shared_->bytes = covered;
    shared_->ring = parent_.get();
    shared_->lent = 1;
    shared_->balance.store(0, std::memory_order_relaxed);
    sample.shared = shared_;
    return unit;
  }
  if (hold) {
    // Across a buffer boundary: held alone, as a sink may keep it while the ring needs the first of its buffers.
    sample.hold = std::move(hold);
    return unit;
  }
  sample.copy.assign(unit.begin(), unit.end());
  // A copy stalls the ring like any other sample; else a blocked sink would let copies pile up without limit.
  sample.hold = parent_->HoldFirst();
  return unit.empty() ? unit : std::span<const uint8_t>(sample.copy);
}

STDMETHODIMP CSubAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) {
  if (!sample) return E_POINTER;
  *sample = nullptr;
  return E_NOTIMPL;
}

void CSubAllocator::EndShare() {
  SharedHold* const hold = std::exchange(shared_, nullptr);
  if (hold && hold->balance.fetch_add(hold->lent, std::memory_order_acq_rel) + hold->lent == 0) Keep(*hold);
}

void CSubAllocator::Keep(SharedHold& hold) {
  hold.hold = {};
  if (spare_hold_) {
    delete &hold;
  } else {
    spare_hold_ = &hold;
  }
}

void CSubAllocator::LetGo(SharedHold& hold, int64_t count) {
  if (hold.balance.fetch_sub(count, std::memory_order_acq_rel) == count) delete &hold;
}

void CSubAllocator::CountBackDelivered() {
  // Each is still held by what it counts, so no other thread can have let go of it meanwhile.
  for (SharedHold* hold = std::exchange(delivered_back_, nullptr); hold;) {
    SharedHold& done = *std::exchange(hold, hold->back_next);
    const int64_t back = std::exchange(done.back, 0);
    if (done.balance.fetch_sub(back, std::memory_order_acq_rel) == back) Keep(done);
  }
}

void CSubAllocator::RecycleAnew(Sample& sample) {
  sample.hold = {};
  if (!sample.copy.empty()) sample.copy = std::vector<uint8_t>();
  if (IsDelivering()) return TakeBack(sample);
  SharedHold* const shared = sample.shared;
  if (dshow::SampleReturns* const batch = dshow::SampleReturns::Current()) {
    // Kept samples are not counted back yet, so they keep the allocator alive until they are handed over, and their
    // parts of their holds, which go back together there.
    dshow::SampleReturns::Kept& kept = batch->KeptFor(&CSubAllocator::HandOverKept, this);
    if (kept.count == 0) kept.last = &sample;
    sample.next = static_cast<Sample*>(std::exchange(kept.first, &sample));
    // A sink that takes its time must not leave the delivering thread without spares for long.
    if (++kept.count == kMostKept) HandOverKept(this, std::exchange(kept, {}));
    return;
  }
  sample.shared = nullptr;
  if (shared) LetGo(*shared, 1);
  Return(sample, sample, 1);
}

void CSubAllocator::HandOverKept(void* allocator, dshow::SampleReturns::Kept kept) {
  if (kept.count == 0) return;
  // The samples of one hold come back in a row, as they were delivered: each run gives back its parts in one atomic
  // operation, not one for each sample.
  SharedHold* run_hold = nullptr;
  int64_t run = 0;
  for (auto* sample = static_cast<Sample*>(kept.first);; sample = sample->next) {
    if (SharedHold* const shared = std::exchange(sample->shared, nullptr); shared != run_hold) {
      if (run_hold) LetGo(*run_hold, run);
      run_hold = shared;
      run = 0;
    }
    ++run;
    if (sample == kept.last) break;
  }
  if (run_hold) LetGo(*run_hold, run);
  static_cast<CSubAllocator*>(allocator)->Return(*static_cast<Sample*>(kept.first), *static_cast<Sample*>(kept.last),
                                                 kept.count);
}

void CSubAllocator::Return(Sample& first, Sample& last, int64_t count) {
  last.next = returned_.load(std::memory_order_relaxed);
  while (!returned_.compare_exchange_weak(last.next, &first, std::memory_order_release)) {
  }
  if ((balance_ -= count) == 0) CBaseAllocator::OnFinalRelease();
}

void CSubAllocator::OnFinalRelease() {
  if ((balance_ += lent_) == 0) CBaseAllocator::OnFinalRelease();
}

}  // namespace DMX
