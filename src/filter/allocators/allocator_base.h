// A ring of buffers with a window of valid bytes, which a parser reads in place and output samples point into.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "dshow/allocator.h"

namespace DMX {

/// Keeps some bytes of a ring from being overwritten, and the ring from being freed.
class BufferHold {
 public:
  using Buffers = std::span<const std::unique_ptr<dshow::CMediaSample>>;

  BufferHold() = default;
  /// Adds a reference to buffers that are already out.
  explicit BufferHold(Buffers buffers) : buffers_(buffers) {
    for (const auto& buffer : buffers_) buffer->AddRef();
  }
  BufferHold(BufferHold&& other) noexcept : buffers_(std::exchange(other.buffers_, {})) {}
  ~BufferHold() {
    for (const auto& buffer : buffers_) buffer->Release();
  }

  BufferHold& operator=(BufferHold other) noexcept {
    std::swap(buffers_, other.buffers_);
    return *this;
  }

  explicit operator bool() const { return !buffers_.empty(); }

 private:
  Buffers buffers_;
};

/// The window at one moment. Its bytes stay as they are while this lives, even if another thread decommits the ring.
/// It counts as a holder, so drop it before adding data or pacing.
struct ValidBytes {
  std::span<const uint8_t> bytes;
  BufferHold hold;
};

struct BufferCounts {
  uint32_t count = 0;
  uint32_t free = 0;
  int32_t size = 0;  ///< Of each buffer, in bytes, read with the counts.
};

/// A buffer is held while the window reaches into it and while a `BufferHold` covers it. One thread at a time adds
/// and consumes; everything else may be called from any thread.
class CAllocatorBase : public dshow::CMemAllocator {
 public:
  STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
  using CMemAllocator::GetFreeCount;

  /// Copies bytes in behind the window.
  virtual HRESULT AddData(std::span<const uint8_t>) { return E_NOTIMPL; }
  /// Adds a sample from `GetBuffer` in place and returns its length; 0 if it does not continue the window.
  int32_t AddSample(IMediaSample& sample);
  ValidBytes GetValid() const;
  /// Consumes the window's first `size` bytes; S_FALSE, and no change, if it has fewer.
  virtual HRESULT Advance(size_t size) = 0;
  /// Drops the window.
  virtual void Clear() = 0;
  /// Moves the window to the first buffers, waiting until nobody else holds them.
  virtual HRESULT Rewind() = 0;

  /// All buffers count as free while the ring is not committed.
  virtual BufferCounts GetFreeCount() const = 0;
  /// The buffers that are not free, in bytes: the buffer count less the free ones, times the buffer size, read
  /// together under the lock once, as pacing asks for them with every sample received.
  int64_t HeldBytes() const;
  /// Whether anything but the window holds a buffer.
  bool HasOtherHolders() const;

  /// Holds every buffer that `bytes` reach into; empty unless they lie in the window.
  BufferHold Hold(std::span<const uint8_t> bytes) const;
  /// As `Hold`, and where `bytes` lie in one buffer sets `covered` to the part of the window in it: any bytes within it
  /// stay as they are while the hold lives, so one hold serves every unit there and holds no more than each of them
  /// would. Empty where they span more than one buffer.
  BufferHold Hold(std::span<const uint8_t> bytes, std::span<const uint8_t>& covered) const;
  /// Holds the window's first buffer, if it has one.
  BufferHold HoldFirst() const;

  /// The buffer that contains `byte`: the buffer count for the ring's end, -1 outside the ring.
  int32_t BufferIndex(const uint8_t* byte) const;
  /// That buffer's sample, without a reference; null outside the ring.
  IMediaSample* GetSample(const uint8_t* byte) const;

 protected:
  /// The buffers `first` up to but not including `end`.
  struct Range {
    size_t first;
    size_t end;
    bool Contains(size_t index) const { return index >= first && index < end; }
  };

  explicit CAllocatorBase(uint32_t log_context) : log_context_(log_context) {}

  // All of these run under the lock. Offsets count from the ring's start.

  HRESULT Alloc() override;
  size_t capacity() const { return samples().size() * stride(); }
  size_t window_offset() const { return window_offset_; }
  size_t window_size() const { return window_size_; }
  size_t window_end() const { return window_offset_ + window_size_; }
  size_t RoundUpToBuffer(size_t offset) const { return (offset + stride() - 1) / stride() * stride(); }
  /// An empty stretch that starts inside a buffer still covers that buffer.
  Range BuffersOf(size_t offset, size_t size) const;

  /// Takes the buffers that the window enters and gives back those that it leaves.
  void SetWindow(size_t offset, size_t size);
  /// Moves the window with its bytes, unless another holder is in the way.
  bool TryMoveWindow(size_t offset);
  /// `HasOtherHolders` within the lock.
  bool AnyOtherHolder() const;
  /// The offset at which the window ends on the earliest buffer boundary that it can.
  size_t OffsetEndingOnBoundary() const { return RoundUpToBuffer(window_size_) - window_size_; }

  const uint32_t log_context_;

 private:
  bool HasOtherHolder(size_t index) const;
  BufferHold HoldRange(Range range) const;

  size_t window_offset_ = 0;
  size_t window_size_ = 0;
  Range window_buffers_{};
};

}  // namespace DMX
