// Parsers, which scan a buffer for the places where a format's headers may start.
#pragma once

#include <algorithm>
#include <cstdint>

namespace SPL {

class BaseParserConsumer;

class BaseParser {
 public:
  virtual ~BaseParser() = default;

  virtual void SetBuffer(const uint8_t* data, uint32_t size) = 0;
  virtual void Reset() = 0;
  /// The next header start at or behind the scan position, or null.
  virtual const uint8_t* FindNextHeader() = 0;
  /// From the header found last to the end of the buffer.
  virtual int32_t GetBytesFromHeader() const = 0;
  virtual int32_t GetBytesFromHeaderEx() const { return GetBytesFromHeader(); }
  /// The offset at which the scan goes on.
  virtual uint32_t GetPosition() const = 0;
  /// Moves the scan to `count` bytes behind the start of the header found last, and returns that position.
  virtual uint32_t Skip(int32_t count) = 0;
  /// Lets a parser learn from the consumer that has just made an event.
  virtual void OnEventCreated(BaseParserConsumer* /*consumer*/) {}
};

/// Tests a position only while more than `minimum_size` bytes are left from it, and goes on `sync_size` bytes
/// behind a header's start.
class BaseParserSimple : public BaseParser {
 public:
  BaseParserSimple(int32_t sync_size, int32_t minimum_size) : sync_size_(sync_size), minimum_size_(minimum_size) {}

  void SetBuffer(const uint8_t* data, uint32_t size) override {
    data_ = data;
    size_ = static_cast<int32_t>(size);
    position_ = 0;
  }
  void Reset() override { BaseParserSimple::SetBuffer(nullptr, 0); }

  /// Without a header, the scan position becomes the first one that was not tested.
  const uint8_t* FindNextHeader() override {
    if (GetBytesLeft() <= minimum_size_) return nullptr;
    const uint8_t* const last = data_ + size_ - minimum_size_;
    const uint8_t* const header = Scan(data_ + position_, last);
    position_ = static_cast<int32_t>(header - data_);
    if (header == last) return nullptr;
    position_ += sync_size_;
    return header;
  }

  int32_t GetBytesFromHeader() const override { return size_ - HeaderOffset(); }
  uint32_t GetPosition() const override { return static_cast<uint32_t>(position_); }
  /// `count` is limited to `GetBytesLeft`, so the scan stops the sync size short of the end.
  uint32_t Skip(int32_t count) override {
    SetPosition(static_cast<uint32_t>(HeaderOffset() + std::max(0, std::min(count, GetBytesLeft()))));
    return GetPosition();
  }

  /// Whether a header of this format may start at `p`, from which more than the minimum size is readable.
  virtual bool IsHeaderAt(const uint8_t* p) const = 0;

  /// Moves the scan to any offset up to the end of the buffer.
  void SetPosition(uint32_t position) {
    position_ = static_cast<int32_t>(std::min(position, static_cast<uint32_t>(size_)));
  }
  uint32_t GetSyncSize() const { return static_cast<uint32_t>(sync_size_); }
  /// From the scan position to the end of the buffer.
  int32_t GetBytesLeft() const { return size_ - position_; }

 protected:
  /// The first position in [first, last) at which `IsHeaderAt` holds, or `last`. Overridden for speed only.
  virtual const uint8_t* Scan(const uint8_t* first, const uint8_t* last) const {
    while (first != last && !IsHeaderAt(first)) ++first;
    return first;
  }
  const uint8_t* BufferEnd() const { return data_ + size_; }
  /// Where the scan goes on.
  const uint8_t* ScanPointer() const { return data_ + position_; }

 private:
  int32_t HeaderOffset() const { return std::max(0, position_ - sync_size_); }

  const uint8_t* data_ = nullptr;
  int32_t size_ = 0;
  int32_t position_ = 0;
  int32_t sync_size_;
  int32_t minimum_size_;
};

/// The parser of a format whose headers start with a sync word; the test is inlined into the scan.
template <bool (*IsSyncWord)(const uint8_t*), int32_t kSyncSize, int32_t kMinimumSize>
class SyncWordParser : public BaseParserSimple {
 public:
  SyncWordParser() : BaseParserSimple(kSyncSize, kMinimumSize) {}

  bool IsHeaderAt(const uint8_t* p) const final { return IsSyncWord(p); }

 protected:
  const uint8_t* Scan(const uint8_t* first, const uint8_t* last) const final {
    while (first != last && !IsSyncWord(first)) ++first;
    return first;
  }
};

}  // namespace SPL
