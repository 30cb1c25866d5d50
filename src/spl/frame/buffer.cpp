/*
 * Unread bytes lie between a read and a write offset in one heap block, and compaction slides them
 * back to offset 0. Compaction and growth can move them, so pointers obtained earlier go stale.
 * The blocked variant keeps a parallel list of pieces, which matches the bytes only while data
 * enters through Append and leaves through Release or Reset.
 */
#include "spl/frame/buffer.h"

#include <algorithm>
#include <new>

namespace SPL {
namespace {

// Left uninitialised, so that pages which are never written are never mapped.
std::unique_ptr<uint8_t[]> TryAllocate(uint32_t size) {
  return std::unique_ptr<uint8_t[]>(size == 0 ? nullptr : new (std::nothrow) uint8_t[size]);
}

}  // namespace

bool BufferSequential::Allocate(uint32_t capacity) {
  if (capacity == capacity_) return true;
  Clear();
  memory_.reset();
  memory_ = TryAllocate(capacity);
  capacity_ = memory_ ? capacity : 0;
  return capacity_ == capacity;
}

bool BufferSequential::Grow(uint32_t capacity) {
  Compact();
  // Compaction has made write_ equal to the unread size. A failure from here on keeps the old
  // memory and its data.
  if (capacity < write_) return false;
  auto memory = TryAllocate(capacity);
  if (!memory && capacity != 0) return false;
  std::copy_n(memory_.get(), write_, memory.get());
  memory_ = std::move(memory);
  capacity_ = capacity;
  return true;
}

bool BufferSequential::Erase(uint8_t* first, int32_t count) {
  uint8_t* const end = GetWritePointer();
  if (count < 0 || first < GetReadPointer() || first > end || count > end - first) return false;
  std::shift_left(first, end, count);
  write_ -= static_cast<uint32_t>(count);
  return true;
}

bool BufferSequential::Write(const uint8_t* data, uint32_t size) {
  // Room already consumed counts too: with capacity 10, read 6 and write 9, five bytes pass
  // although one is free at the end, and compaction makes them fit.
  if (size > capacity_ - GetDataSize()) return false;
  if (size > GetFreeSpace()) Compact();
  std::copy_n(data, size, GetWritePointer());
  write_ += size;
  return true;
}

int32_t BufferSequential::Consume(int32_t count) {
  const auto moved = static_cast<int32_t>(std::clamp<int64_t>(count, -int64_t{read_}, GetDataSize()));
  // A negative move wraps in the cast, so the unsigned addition subtracts.
  read_ += static_cast<uint32_t>(moved);
  return moved;
}

uint32_t BufferSequential::Commit(uint32_t count) {
  count = std::min(count, GetFreeSpace());
  write_ += count;
  return count;
}

void BufferSequential::Compact() {
  if (read_ == 0) return;
  std::copy(GetReadPointer(), GetWritePointer(), memory_.get());
  write_ -= read_;
  read_ = 0;
}

void BufferBlocked::Append(uint64_t position, const uint8_t* data, int32_t size) {
  if (size > 0 && Write(data, static_cast<uint32_t>(size))) blocks_.push_back({position, size});
}

uint64_t BufferBlocked::GetPosition(int32_t offset) const {
  if (offset < 0) return 0;
  for (const Block& block : blocks_) {
    if (offset < block.size) return block.position + static_cast<uint64_t>(offset);
    offset -= block.size;
  }
  return 0;
}

void BufferBlocked::Release(int32_t count) {
  if (count <= 0) return;
  Consume(count);
  auto block = blocks_.begin();
  for (; block != blocks_.end() && block->size <= count; ++block) count -= block->size;
  // Releasing 200 from pieces {1000, 188} and {5000, 188} drops the first and leaves {5012, 176}.
  if (block != blocks_.end()) *block = {block->position + static_cast<uint64_t>(count), block->size - count};
  blocks_.erase(blocks_.begin(), block);
}

void BufferBlocked::Reset() {
  Clear();
  blocks_.clear();
}

}  // namespace SPL
