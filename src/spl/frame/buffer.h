// Fixed-capacity byte buffers that are filled at one end and emptied at the other.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace SPL {

class BaseBuffer {
 public:
  virtual uint32_t GetCapacity() const = 0;
  virtual uint8_t* GetReadPointer() const = 0;
  virtual uint32_t GetDataSize() const = 0;
  /// Moves the read pointer, backwards for a negative count, as far as it can; returns how far.
  virtual int32_t Consume(int32_t count) = 0;
  virtual uint8_t* GetWritePointer() const = 0;
  /// The room behind the write pointer, without compaction.
  virtual uint32_t GetFreeSpace() const = 0;
  /// Accepts bytes written at the write pointer, at most the free space; returns how many.
  virtual uint32_t Commit(uint32_t count) = 0;
  /// Moves the unread bytes to the start of the memory.
  virtual void Compact() = 0;
  virtual void Clear() = 0;

 protected:
  ~BaseBuffer() = default;
};

class BufferSequential : public BaseBuffer {
 public:
  explicit BufferSequential(uint32_t capacity = 0) { Allocate(capacity); }
  virtual ~BufferSequential() = default;

  /// Drops the data unless the capacity is unchanged. Out of memory, it leaves capacity 0 and returns false.
  bool Allocate(uint32_t capacity);
  void Free() { Allocate(0); }
  /// Changes the capacity and keeps the unread data; false if they would not fit or memory is short.
  bool Grow(uint32_t capacity);
  /// Removes bytes from the middle of the unread data; false if they do not all lie there.
  bool Erase(uint8_t* first, int32_t count);
  /// Copies and commits all of `data`, compacting if need be; false, and nothing stored, if it does not fit.
  bool Write(const uint8_t* data, uint32_t size);

  uint32_t GetCapacity() const final { return capacity_; }
  uint8_t* GetReadPointer() const final { return memory_.get() + read_; }
  uint32_t GetDataSize() const final { return write_ - read_; }
  int32_t Consume(int32_t count) final;
  uint8_t* GetWritePointer() const final { return memory_.get() + write_; }
  uint32_t GetFreeSpace() const final { return capacity_ - write_; }
  uint32_t Commit(uint32_t count) final;
  void Compact() final;
  void Clear() final { read_ = write_ = 0; }

 private:
  std::unique_ptr<uint8_t[]> memory_;
  uint32_t capacity_ = 0;
  uint32_t read_ = 0;
  uint32_t write_ = 0;
};

/// Remembers where each appended piece came from, so that any unread byte can be traced to its stream position.
class BufferBlocked : public BufferSequential {
 public:
  using BufferSequential::BufferSequential;

  /// A piece that does not fit even after compaction is dropped.
  void Append(uint64_t position, const uint8_t* data, int32_t size);
  /// The stream position of the unread byte at `offset`; 0 if there is none.
  uint64_t GetPosition(int32_t offset) const;
  /// Consumes bytes together with their records.
  void Release(int32_t count);
  void Reset();

 private:
  struct Block {
    uint64_t position;
    int32_t size;
  };

  std::vector<Block> blocks_;  // keeps its memory, so that appending does not allocate
};

}  // namespace SPL
