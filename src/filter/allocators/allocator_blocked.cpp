#include "filter/allocators/allocator_blocked.h"

#include <intrin.h>
#include <algorithm>

#include "filter/log.h"

namespace DMX {
namespace {

/// A piece of at most a third of the ring finds room wherever the previous one lies, so a sink that always keeps
/// its latest sample cannot stall the input.
constexpr size_t kPiecesPerRing = 3;

}  // namespace

STDMETHODIMP CAllocatorBlocked::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
  const HRESULT result = CAllocatorBase::SetProperties(request, actual);
  if (SUCCEEDED(result)) {
    LOG_DSHOW(kVerbose, "Count %d, size %d", static_cast<int32_t>(actual->cBuffers),
              static_cast<int32_t>(actual->cbBuffer));
  }
  return result;
}

STDMETHODIMP CAllocatorBlocked::Decommit() {
  std::scoped_lock lock(lock_);
  Clear();
  return CAllocatorBase::Decommit();
}

size_t CAllocatorBlocked::NextPieceSize(size_t available) const {
  std::scoped_lock lock(lock_);
  return PieceSize(available);
}

size_t CAllocatorBlocked::PieceSize(size_t available) const {
  const size_t room = std::min(capacity() / kPiecesPerRing, capacity() - window_size());
  return room > 0 ? std::min(available, room) : available;
}

HRESULT CAllocatorBlocked::AddData(std::span<const uint8_t> data) {
  if (data.empty()) return S_OK;
  std::scoped_lock lock(lock_);
  return Add(data);
}

HRESULT CAllocatorBlocked::AddPiece(std::span<const uint8_t> data, size_t& added) {
  added = 0;
  if (data.empty()) return S_OK;
  std::scoped_lock lock(lock_);
  // Only this thread adds, so while `Add` waits the room can only grow: the piece still fits.
  const size_t piece = PieceSize(data.size());
  const HRESULT result = Add(data.first(piece));
  if (SUCCEEDED(result)) added = piece;
  return result;
}

HRESULT CAllocatorBlocked::Add(std::span<const uint8_t> data) {
  for (; committed_; WaitForBuffer()) {
    if (data.size() > capacity() - window_size()) return VFW_E_BUFFER_OVERFLOW;
    if (!TryMakeRoom(data.size())) continue;
    // Every byte of the input passes here. The processor's string move copies it faster than the C runtime's memcpy,
    // which moves 64 bytes a turn through SSE registers.
    __movsb(memory() + window_end(), data.data(), data.size());
    SetWindow(window_offset(), window_size() + data.size());
    return S_OK;
  }
  LOG_DSHOW(kError, "error VFW_E_NOT_COMMITTED");
  return VFW_E_NOT_COMMITTED;
}

bool CAllocatorBlocked::TryMakeRoom(size_t size) {
  // Walked from end to end, a ring far larger than the processor's caches would meet every byte that comes in cold,
  // and the parser would read it so. Once every sample has come back, and the window and the new bytes fit before the
  // window's own buffers, they go to the ring's start: while downstream keeps nothing, the ring keeps to its first
  // buffers. A sink that keeps samples sees the ring walk on, so that the buffers it holds are met again only after a
  // lap, and the ring fills before the input waits.
  if (BuffersOf(0, window_size() + size).end <= BuffersOf(window_offset(), window_size()).first && !AnyOtherHolder()) {
    TryMoveWindow(0);
  }
  if (window_end() + size > capacity() && !TryMoveWindow(0)) return false;
  // The rest of the window's last buffer is ours whoever else holds that buffer.
  return AreFree({BuffersOf(window_end(), 0).end, BuffersOf(window_end(), size).end});
}

bool CAllocatorBlocked::AreFree(Range buffers) const {
  for (size_t index = buffers.first; index < buffers.end; ++index) {
    if (!IsFree(index)) return false;
  }
  return true;
}

HRESULT CAllocatorBlocked::Advance(size_t size) {
  std::scoped_lock lock(lock_);
  if (!committed_) return VFW_E_NOT_COMMITTED;
  if (size > window_size()) return S_FALSE;
  SetWindow(window_offset() + size, window_size() - size);
  return S_OK;
}

void CAllocatorBlocked::Clear() {
  std::scoped_lock lock(lock_);
  if (committed_) SetWindow(window_end() / stride() * stride(), 0);
}

HRESULT CAllocatorBlocked::Rewind() {
  std::scoped_lock lock(lock_);
  for (; committed_; WaitForBuffer()) {
    if (TryMoveWindow(0)) return S_OK;
  }
  return VFW_E_NOT_COMMITTED;
}

HRESULT CAllocatorBlocked::PickBuffer(size_t& index) {
  if (RoundUpToBuffer(window_size()) == capacity()) return VFW_E_BUFFER_OVERFLOW;
  if (window_size() == 0) SetWindow(RoundUpToBuffer(window_end()) % capacity(), 0);
  const bool can_go_on = window_end() % stride() == 0 && window_end() < capacity();
  if (!can_go_on && !TryMoveWindow(OffsetEndingOnBoundary())) return S_FALSE;
  index = window_end() / stride();
  return IsFree(index) ? S_OK : S_FALSE;
}

BufferCounts CAllocatorBlocked::GetFreeCount() const {
  std::scoped_lock lock(lock_);
  const auto count = static_cast<uint32_t>(properties_.cBuffers);
  const auto size = static_cast<int32_t>(properties_.cbBuffer);
  if (!committed_) return {count, count, size};
  const auto free = static_cast<uint32_t>(count - outstanding_);
  LOG_DSHOW(kVerbose, "free %d, max %d, size %d", free, count, size);
  return {count, free, size};
}

}  // namespace DMX
