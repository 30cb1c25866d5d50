/*
 * Splits a byte stream, pushed in pieces of any size, into the units between start codes and hands
 * each to a callback. `Push` searches for the 01 that completes a start code, ends the unit before
 * it, then records the tag, prefix length and position of the next. Bytes of an unfinished unit
 * wait in `buffer_`, while `history_` carries the last four stream bytes across pushes so that a
 * split start code is still found. Nothing is gathered until the first start code, and the last
 * unit comes out on `Flush`.
 */
#include "bitstream/common/annexb.h"

#include <algorithm>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "platform/start_code.h"

namespace bitstream {

class AnnexB {
 public:
  struct Options {
    AnnexBCallback callback;
    void* user;
    uint64_t initial_tag;
    bool long_start_codes;
    bool unescape;
  };

  explicit AnnexB(const Options& options) : options_(options) { Reset(); }

  void Reset() {
    // Clearing keeps the vector's capacity, so later pushes can reuse the memory.
    buffer_.clear();
    synced_ = false;
    history_ = gathered_history_ = kNoHistory;
    unit_tag_ = pending_tag_ = options_.initial_tag;
  }

  Result Push(std::span<const uint8_t> data, uint64_t tag) {
    // Room for the whole push is reserved up front, so `Gather` does not have to allocate halfway
    // through a unit.
    if (!MakeRoom(data.size())) {
      Reset();
      return kOutOfMemory;
    }
    if (tag != options_.initial_tag) pending_tag_ = tag;

    size_t from = 0;
    for (size_t one = FindFirstOne(data); one < data.size(); one = FindOne(data, from)) {
      // Four bytes ending at the 01 that equal 1 are 00 00 00 01.
      const uint32_t prefix_length = options_.long_start_codes && HistoryBefore(data, one + 1) == 1 ? 4 : 3;
      // The first start code ends no unit; what came before it is dropped. `EndUnit` must run
      // before the assignments below, because the callback gets the old unit's tag, prefix length
      // and position.
      if (std::exchange(synced_, true)) EndUnit(data.subspan(from, one - from), prefix_length - 1);
      from = one + 1;
      // The tag is used up here: if a push with tag 7 holds two start codes, the first unit gets 7
      // and the second gets `initial_tag`.
      unit_tag_ = std::exchange(pending_tag_, options_.initial_tag);
      prefix_length_ = prefix_length;
      // With `position_` 1000, the 01 at index 5 and a prefix of 4, the start code begins at 1002.
      // It may lie in an earlier push.
      unit_position_ = position_ + from - prefix_length;
    }
    if (synced_) Gather(data.subspan(from));
    // Updated after the loop, which needs the bytes from before this push.
    history_ = HistoryBefore(data, data.size());
    position_ += data.size();
    return kOk;
  }

  Result Flush() {
    // A start code with nothing after it delivers no unit here, though between two start codes an
    // empty unit is delivered.
    const Result result = buffer_.empty() ? kOk : Deliver(buffer_);
    Reset();
    return result;
  }

  void set_position(uint64_t position) { position_ = position; }
  uint64_t unit_position() const { return unit_position_; }
  size_t fill() const { return buffer_.size(); }
  bool synced() const { return synced_; }

 private:
  static constexpr uint32_t kNoHistory = 0xFFFFFFFF;
  static constexpr uint32_t kThreeBytes = 0xFFFFFF;
  static constexpr size_t kMinCapacity = 0x20000;
  static constexpr size_t kMaxCapacity = 0x6000000;

  bool MakeRoom(size_t size) {
    size_t capacity = std::max(buffer_.capacity(), kMinCapacity);
    while (capacity - buffer_.size() < size) {
      // An empty buffer and a push of 200000 bytes go from 131072 through 196608 to 294912.
      // Sixteen steps reach about 82 MiB, and the next would pass the limit of 96 MiB.
      capacity = capacity * 3 / 2;
      if (capacity > kMaxCapacity) return false;
    }
    try {
      buffer_.reserve(capacity);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  /// The four stream bytes before `data[index]`, which may reach into earlier pushes.
  uint32_t HistoryBefore(std::span<const uint8_t> data, size_t index) const {
    uint32_t history = history_;
    for (size_t i = index - std::min<size_t>(index, 4); i < index; ++i) history = history << 8 | data[i];
    return history;
  }

  /// The index of the 01 of the first start code that begins at or after `from`; past the data when there is none.
  static size_t FindOne(std::span<const uint8_t> data, size_t from) {
    // The search gives the first zero, and adding 2 moves to the 01. With no match the result lies
    // past the end, which stops the loop in `Push`.
    return static_cast<size_t>(platform::FindStartCode(data.data() + from, data.data() + data.size()) - data.data()) +
           2;
  }

  /// The same for a start code that may have begun in an earlier push.
  size_t FindFirstOne(std::span<const uint8_t> data) const {
    // A 01 at index 0 or 1 has at least one of its zeros in an earlier push, where `FindOne`
    // cannot look.
    for (size_t i = 0; i < 2 && i < data.size(); ++i) {
      if (data[i] == 1 && (HistoryBefore(data, i + 1) & kThreeBytes) == 1) return i;
    }
    return FindOne(data, 0);
  }

  void Gather(std::span<const uint8_t> bytes) {
    if (!options_.unescape) {
      buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
      return;
    }
    for (const uint8_t byte : bytes) {
      gathered_history_ = gathered_history_ << 8 | byte;
      // Drops the 03 of 00 00 03. The history keeps the dropped byte, so in 00 00 03 00 03 the
      // second 03 is data and stays.
      if ((gathered_history_ & kThreeBytes) != 3) buffer_.push_back(byte);
    }
  }

  /// Delivers what is gathered and `tail`, less the next start code's zeros. A unit inside one push is not copied.
  void EndUnit(std::span<const uint8_t> tail, size_t zeros) {
    std::span<const uint8_t> unit = tail;
    // Unescaping changes the bytes, so it needs the copy even when the unit lies within one push.
    if (!buffer_.empty() || options_.unescape) {
      Gather(tail);
      unit = buffer_;
    }
    // The zeros were gathered as unit bytes, some perhaps in an earlier push, so they are cut off
    // only now.
    Deliver(unit.first(unit.size() - std::min(zeros, unit.size())));
    buffer_.clear();
    gathered_history_ = kNoHistory;
  }

  Result Deliver(std::span<const uint8_t> unit) {
    return options_.callback(options_.user, this, unit.data(), unit.size(), unit_tag_, prefix_length_);
  }

  const Options options_;
  std::vector<uint8_t> buffer_;  ///< The part of the current unit that came with earlier pushes.
  bool synced_ = false;
  uint32_t history_ = kNoHistory;           ///< The last four bytes of earlier pushes.
  uint32_t gathered_history_ = kNoHistory;  ///< The last four bytes offered to `Gather`, while it unescapes.
  uint32_t prefix_length_ = 0;
  uint64_t unit_tag_ = 0;
  // The tag waiting for the next start code, or `initial_tag` when none waits.
  uint64_t pending_tag_ = 0;
  uint64_t unit_position_ = 0;
  // The stream position of the first byte of the next push.
  uint64_t position_ = 0;
};

AnnexBPtr AnnexBCreate(AnnexBCallback callback, void* user, uint64_t initial_tag, bool remove_emulation_prevention) {
  return AnnexBPtr(new (std::nothrow) AnnexB({callback, user, initial_tag, true, remove_emulation_prevention}));
}

AnnexBPtr AnnexBCreateMpeg2(AnnexBCallback callback, void* user, uint64_t initial_tag) {
  // MPEG-2 video has no emulation prevention, so 00 00 03 is plain data and is kept.
  return AnnexBPtr(new (std::nothrow) AnnexB({callback, user, initial_tag, false, false}));
}

void AnnexBDestroy(AnnexB* splitter) { delete splitter; }

Result AnnexBReset(AnnexB* splitter) {
  if (!splitter) return kNullArgument;
  splitter->Reset();
  return kOk;
}

Result AnnexBPush(AnnexB* splitter, const uint8_t* data, uint64_t size, uint64_t tag) {
  if (!splitter || (!data && size != 0)) return kNullArgument;
  if (!data) return splitter->Flush();
  // An empty push with a non-null pointer does nothing, and its tag is not kept.
  return size == 0 ? kOk : splitter->Push({data, size}, tag);
}

void AnnexBSetPosition(AnnexB* splitter, uint64_t position) {
  if (splitter) splitter->set_position(position);
}

uint64_t AnnexBGetUnitPosition(const AnnexB* splitter) { return splitter ? splitter->unit_position() : 0; }
// This and the two queries below need a non-null splitter. Empty does not mean unsynced: a push
// that ends right after a start code leaves nothing gathered.
bool AnnexBIsEmpty(const AnnexB* splitter) { return splitter->fill() == 0; }
bool AnnexBIsSynced(const AnnexB* splitter) { return splitter->synced(); }
uint64_t AnnexBGetBufferedSize(const AnnexB* splitter) { return splitter->fill(); }

}  // namespace bitstream
