// Joins pushed chunks where a frame spans them, and leaves the frames that lie wholly inside a chunk where they are.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace bitstream {

/// What a reader's step made of contiguous input.
struct InputProgress {
  size_t consumed = 0;  ///< Bytes that it is done with.
  size_t needed = 0;    ///< Bytes from there on that it needs before it can go further.
};

/// A reader hands each chunk to `Push` with its step, which looks at contiguous bytes, delivers what it finds there,
/// and returns when it needs more. Only the bytes that the step leaves are copied, and no more than it asks for: a
/// chunk that holds whole frames is read in place, and the kept bytes never exceed the largest need. The step may be
/// given the kept bytes, so a `Clear` from inside it leaves it bytes that are no longer the input's.
class InputJoiner {
 public:
  template <class Step>
  void Push(std::span<const uint8_t> chunk, Step&& step) {
    cleared_ = false;
    while (!chunk.empty()) {
      if (kept_.empty()) {
        const size_t consumed = Run(chunk, step);
        if (cleared_) return;
        chunk = chunk.subspan(consumed);
        kept_.assign(chunk.begin(), chunk.end());
        return;
      }
      const size_t take = std::min(chunk.size(), needed_ - kept_.size());
      kept_.insert(kept_.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(take));
      chunk = chunk.subspan(take);
      if (kept_.size() < needed_) return;
      const size_t consumed = Run(kept_, step);
      if (cleared_) return;
      kept_.erase(kept_.begin(), kept_.begin() + static_cast<ptrdiff_t>(consumed));
    }
  }

  /// The bytes kept from earlier chunks.
  size_t size() const { return kept_.size(); }
  /// Drops the kept bytes. From inside a step, where a client may reset its reader, it also drops the rest of the
  /// chunk: the step is to return at once, and `Push` then returns without looking at what the step said.
  void Clear() {
    kept_.clear();
    needed_ = 0;
    cleared_ = true;
  }
  /// Whether `Clear` has been called since the current `Push` began.
  bool cleared() const { return cleared_; }

 private:
  template <class Step>
  size_t Run(std::span<const uint8_t> bytes, Step& step) {
    const InputProgress progress = step(bytes);
    // A step that asks for no more than it was left with would be called again on the same bytes.
    needed_ = std::max(progress.needed, bytes.size() - progress.consumed + 1);
    return progress.consumed;
  }

  std::vector<uint8_t> kept_;
  size_t needed_ = 0;
  bool cleared_ = false;
};

}  // namespace bitstream
