// The memory that the probes of one multiplex may hold while their streams are not settled, shared by all of them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace SPL {

/// A live source may bring any number of streams whose data never settle, so what their probes hold has one bound.
/// When that is passed, the member that holds most gives up its memory: that is one whose probe has found nothing to
/// let go of, while a real stream keeps little beyond the frames that its probe is looking at.
class ProbeBudget {
 public:
  class Member {
   public:
    /// Payload bytes that the member has been given since it began to probe: of two that hold as much, the one that
    /// has waited longer gives up.
    virtual uint64_t GetAwaitedBytes() const = 0;
    /// Frees all that the member holds for probing, and calls `Leave`.
    virtual void GiveUp() = 0;

   protected:
    ~Member() = default;

   private:
    friend class ProbeBudget;
    size_t held_ = 0;
  };

  explicit ProbeBudget(size_t most_bytes) : most_bytes_(most_bytes) {}
  ProbeBudget(const ProbeBudget&) = delete;
  ProbeBudget& operator=(const ProbeBudget&) = delete;

  /// `member` now holds `held` bytes. While all hold more than the budget, the one that holds most gives up, which may
  /// be `member` itself.
  void Update(Member& member, size_t held) {
    if (held == 0) return Leave(member, false);
    if (member.held_ == 0) members_.push_back(&member);
    held_ = held_ - member.held_ + held;
    member.held_ = held;
    while (held_ > most_bytes_ && !members_.empty()) {
      const auto largest = std::ranges::max_element(members_, [](const Member* a, const Member* b) {
        return std::pair(a->held_, a->GetAwaitedBytes()) < std::pair(b->held_, b->GetAwaitedBytes());
      });
      (*largest)->GiveUp();
    }
  }

  /// `member` is about to take `more` bytes beside what it holds: they count from now on, so that what is held never
  /// passes the budget, not even for a moment. False if `member` has had to give up for them, and so must not take
  /// them.
  bool Claim(Member& member, size_t more) {
    if (more == 0) return true;
    Update(member, member.held_ + more);
    return member.held_ != 0;
  }

  /// `member` holds nothing any more; `gave_up`: without its probe having settled.
  void Leave(Member& member, bool gave_up) {
    if (gave_up) ++given_up_;
    if (member.held_ == 0) return;
    held_ -= member.held_;
    member.held_ = 0;
    std::erase(members_, &member);
  }

  size_t GetMostBytes() const { return most_bytes_; }
  size_t GetHeldBytes() const { return held_; }
  /// How often a member has given up.
  uint64_t GetGivenUpCount() const { return given_up_; }

 private:
  const size_t most_bytes_;
  std::vector<Member*> members_;
  size_t held_ = 0;
  uint64_t given_up_ = 0;
};

}  // namespace SPL
