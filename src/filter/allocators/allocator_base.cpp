/*
 * Keeps one contiguous window of valid bytes in a ring of equal buffers and expresses it as sample
 * references: the window has one on each buffer it touches, and a BufferHold adds its own.
 * AddSample extends the window and TryMoveWindow copies it elsewhere; both end in SetWindow, where
 * the window's references change hands. The protected helpers rely on the caller's lock.
 */
#include "filter/allocators/allocator_base.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <tuple>

#include "filter/log.h"
#include "logging/log.h"

namespace DMX {
namespace {

/// How far `byte` lies behind `start`; huge if it lies before it.
size_t Distance(const uint8_t* start, const uint8_t* byte) {
  return reinterpret_cast<uintptr_t>(byte) - reinterpret_cast<uintptr_t>(start);
}

}  // namespace

STDMETHODIMP CAllocatorBase::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
  if (!request || !actual) return E_POINTER;
  const auto alignment = static_cast<uint32_t>(request->cbAlign);
  // 0 is no power of 2 either.
  if (!std::has_single_bit(alignment)) {
    LOG_DSHOW_AT(kError, log_sources::kAllocator, __func__, "Alignment requested 0x%x not a power of 2!", alignment);
  }
  const HRESULT result = CMemAllocator::SetProperties(request, actual);
  if (result == VFW_E_BADALIGN) {
    LOG_DSHOW_AT(kError, log_sources::kAllocator, __func__, "Invalid alignment 0x%x requested - granularity = 0x%x",
                 alignment, static_cast<uint32_t>(dshow::AllocationGranularity()));
  }
  return result;
}

HRESULT CAllocatorBase::Alloc() {
  // With no buffer out the window is empty, but it may lie beyond the end of a smaller ring.
  window_offset_ = 0;
  // Even an empty range must start within the ring, as HoldRange takes a subspan from it.
  window_buffers_ = {};
  return CMemAllocator::Alloc();
}

// Rounds the start down and the end up. With a stride of 100, 100 bytes at 250 give buffers 2 and
// 3 (end 449 / 100 = 4); no bytes at 250 still give buffer 2, but none at 200 give none.
CAllocatorBase::Range CAllocatorBase::BuffersOf(size_t offset, size_t size) const {
  return {offset / stride(), (offset + size + stride() - 1) / stride()};
}

void CAllocatorBase::SetWindow(size_t offset, size_t size) {
  const Range before = std::exchange(window_buffers_, BuffersOf(offset, size));
  window_offset_ = offset;
  window_size_ = size;
  for (size_t index = window_buffers_.first; index < window_buffers_.end; ++index) {
    // A buffer in both ranges keeps the reference it has. Going from buffers 2-3 to 3-4 takes 4,
    // leaves 3 alone and releases 2.
    if (before.Contains(index)) continue;
    if (IsFree(index)) {
      // Detached, the reference belongs to the window until the Release below in a later call.
      std::ignore = LendBuffer(index).Detach();
    } else {
      samples()[index]->AddRef();
    }
  }
  for (size_t index = before.first; index < before.end; ++index) {
    if (!window_buffers_.Contains(index)) samples()[index]->Release();
  }
}

bool CAllocatorBase::HasOtherHolder(size_t index) const {
  // Inside the window one reference is the window's own, so only a second one shows another
  // holder.
  return window_buffers_.Contains(index) ? samples()[index]->references() > 1 : !IsFree(index);
}

int64_t CAllocatorBase::HeldBytes() const {
  const BufferCounts buffers = GetFreeCount();
  return int64_t{buffers.count - buffers.free} * buffers.size;
}

bool CAllocatorBase::HasOtherHolders() const {
  std::scoped_lock lock(lock_);
  return AnyOtherHolder();
}

bool CAllocatorBase::AnyOtherHolder() const {
  // More buffers out than the window covers means that somebody has one outside it; the loop then
  // looks for shared ones inside.
  if (static_cast<size_t>(outstanding_) > window_buffers_.end - window_buffers_.first) return true;
  for (size_t index = window_buffers_.first; index < window_buffers_.end; ++index) {
    if (HasOtherHolder(index)) return true;
  }
  return false;
}

bool CAllocatorBase::TryMoveWindow(size_t offset) {
  if (offset == window_offset_) return true;
  const Range target = BuffersOf(offset, window_size_);
  for (size_t index = target.first; index < target.end; ++index) {
    if (HasOtherHolder(index)) return false;
  }
  // Old and new place may overlap, hence memmove. It must come before SetWindow, which changes the
  // offset and lets go of the source buffers.
  std::memmove(memory() + offset, memory() + window_offset_, window_size_);
  SetWindow(offset, window_size_);
  return true;
}

int32_t CAllocatorBase::AddSample(IMediaSample& sample) {
  BYTE* data = nullptr;
  sample.GetPointer(&data);
  const int32_t length = sample.GetActualDataLength();
  std::scoped_lock lock(lock_);
  if (length <= 0 || !committed_ || GetSample(data) != &sample) return 0;
  const size_t offset = Distance(memory(), data);
  if (window_size_ > 0 && offset != window_end()) return 0;
  // The start stays put: a window of 100 bytes at 300 and 50 new ones at 400 become 150 bytes at
  // 300. An empty window starts at the sample itself.
  SetWindow(offset - window_size_, window_size_ + length);
  return length;
}

BufferHold CAllocatorBase::HoldRange(Range range) const {
  return BufferHold(samples().subspan(range.first, range.end - range.first));
}

ValidBytes CAllocatorBase::GetValid() const {
  std::scoped_lock lock(lock_);
  return {{memory() + window_offset_, window_size_}, HoldRange(window_buffers_)};
}

BufferHold CAllocatorBase::Hold(std::span<const uint8_t> bytes) const {
  std::span<const uint8_t> covered;
  return Hold(bytes, covered);
}

BufferHold CAllocatorBase::Hold(std::span<const uint8_t> bytes, std::span<const uint8_t>& covered) const {
  covered = {};
  std::scoped_lock lock(lock_);
  const size_t skipped = Distance(memory() + window_offset_, bytes.data());
  // Bytes before the window give a huge distance and fail the first test. Subtracting in the
  // second avoids a sum that could overflow.
  if (skipped >= window_size_ || bytes.size() > window_size_ - skipped) return {};
  const Range range = BuffersOf(window_offset_ + skipped, bytes.size());
  // A unit that shared a hold on two buffers would keep the one that it does not reach into.
  if (range.end - range.first == 1) {
    // With a stride of 100 and a window from 250 to 520, bytes at 310 cover 300 to 400, but bytes
    // at 260 only 250 to 300.
    const size_t begin = std::max(window_offset_, range.first * stride());
    const size_t end = std::min(window_end(), range.end * stride());
    if (begin < end) covered = {memory() + begin, end - begin};
  }
  return HoldRange(range);
}

BufferHold CAllocatorBase::HoldFirst() const {
  std::scoped_lock lock(lock_);
  return HoldRange({window_buffers_.first, std::min(window_buffers_.first + 1, window_buffers_.end)});
}

int32_t CAllocatorBase::BufferIndex(const uint8_t* byte) const {
  std::scoped_lock lock(lock_);
  if (samples().empty()) return -1;
  const size_t offset = Distance(memory(), byte);
  const auto index = static_cast<int32_t>(offset / stride());
  if (offset <= capacity()) return index;
  LOG_DSHOW_AT(kError, log_sources::kAllocator, __func__, "iPos %d > m_lCount %d", index,
               static_cast<int32_t>(samples().size()));
  return -1;
}

IMediaSample* CAllocatorBase::GetSample(const uint8_t* byte) const {
  // AddSample calls this with the lock held, and BufferIndex locks once more, so the lock has to
  // be recursive.
  std::scoped_lock lock(lock_);
  const auto index = static_cast<size_t>(BufferIndex(byte));
  // An index of -1 has become a huge unsigned number, so this one test rejects it as well as the
  // ring's end.
  return index < samples().size() ? samples()[index].get() : nullptr;
}

}  // namespace DMX
