// The memory that the streams of one multiplex may hold while they are probed after start-up, shared by all of them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace DMX::STREAMS {

/// A stream met after start-up keeps its payloads and a probe buffer until its probe settles. A live source may bring
/// any number of PIDs whose data never settle, so what they all hold has one bound. When that is passed, the stream
/// that holds most gives up its memory: that is one whose probe has found nothing to let go of, while a real stream
/// keeps little beyond the frames that its probe is looking at.
class LateStreamBudget {
 public:
  /// Room for a few streams that each need the largest probe, and for many that settle on a few frames.
  static constexpr size_t kMostBytes = 8 * 1024 * 1024;

  class Member {
   public:
    /// Payload bytes that the stream has been given since it began to wait for its probe: of two that hold as much,
    /// the one that has waited longer gives up.
    virtual uint64_t GetAwaitedBytes() const = 0;
    /// Frees all that the stream holds for probing, and calls `Leave`.
    virtual void GiveUp() = 0;

   protected:
    ~Member() = default;

   private:
    friend class LateStreamBudget;
    size_t held_ = 0;
  };

  LateStreamBudget() = default;
  LateStreamBudget(const LateStreamBudget&) = delete;
  LateStreamBudget& operator=(const LateStreamBudget&) = delete;

  /// `member` now holds `held` bytes. While all hold more than the budget, the one probed longest gives up.
  void Update(Member& member, size_t held) {
    if (held == 0) return Leave(member, false);
    if (member.held_ == 0) members_.push_back(&member);
    held_ = held_ - member.held_ + held;
    member.held_ = held;
    while (held_ > kMostBytes && !members_.empty()) {
      const auto largest = std::ranges::max_element(members_, [](const Member* a, const Member* b) {
        return std::pair(a->held_, a->GetAwaitedBytes()) < std::pair(b->held_, b->GetAwaitedBytes());
      });
      (*largest)->GiveUp();
    }
  }

  /// `member` holds nothing any more; `gave_up`: without its probe having settled.
  void Leave(Member& member, bool gave_up) {
    if (gave_up) ++given_up_;
    if (member.held_ == 0) return;
    held_ -= member.held_;
    member.held_ = 0;
    std::erase(members_, &member);
  }

  size_t GetHeldBytes() const { return held_; }
  /// How often a stream has given up.
  uint64_t GetGivenUpCount() const { return given_up_; }

 private:
  std::vector<Member*> members_;
  size_t held_ = 0;
  uint64_t given_up_ = 0;
};

}  // namespace DMX::STREAMS
