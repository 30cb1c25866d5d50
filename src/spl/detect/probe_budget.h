// The memory that the probes of one multiplex may hold while their streams are not settled, shared by all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace SPL {

/// A live source may bring any number of streams whose data never settle, so what their probes hold has one bound.
/// When that is passed, the member that holds most gives up its memory: that is one whose probe has found nothing to
/// let go of, while a real stream keeps little beyond the frames that its probe is looking at.
///
/// A video stream whose probe has found the parameter sets that open a picture group holds its first picture until
/// the next one shows: a picture of an HD stream at a high rate is as large as the bound shared by many, and a stream
/// given up then would settle only at its next random access point, seconds later or never. Where the budget spares
/// such members, they count apart against a second bound, far above what any real multiplex holds at once: what they
/// hold is what their stream starts with, and its holder bounds it for each of them, so only input that opens
/// pictures on more PIDs than a multiplex can carry reaches it.
class ProbeBudget {
 public:
  class Member {
   public:
    /// Payload bytes that the member has been given since it began to probe: of two that hold as much, the one that
    /// has waited longer gives up.
    virtual uint64_t GetAwaitedBytes() const = 0;
    /// Frees all that the member holds for probing, and calls `Leave`.
    virtual void GiveUp() = 0;
    /// Whether the probe has found a random access point and now waits only for the picture that follows it.
    virtual bool IsAtRandomAccessPoint() const { return false; }

   protected:
    ~Member() = default;

   private:
    friend class ProbeBudget;
    size_t held_ = 0;
    bool at_access_point_ = false;  // as it was when the member last told what it holds
  };

  /// With `most_bytes_at_access_points`, the members at a random access point count apart against that bound;
  /// without, they share `most_bytes` with the others.
  explicit ProbeBudget(size_t most_bytes, size_t most_bytes_at_access_points = 0)
      : most_bytes_(most_bytes), most_bytes_at_access_points_(most_bytes_at_access_points) {}
  ProbeBudget(const ProbeBudget&) = delete;
  ProbeBudget& operator=(const ProbeBudget&) = delete;

  /// `member` now holds `held` bytes. While the members that count against the bound hold more than it, the one of
  /// them that holds most gives up, which may be `member` itself.
  void Update(Member& member, size_t held) {
    if (held == 0) return Leave(member, false);
    if (member.held_ == 0) members_.push_back(&member);
    Uncount(member);
    member.held_ = held;
    member.at_access_point_ = most_bytes_at_access_points_ != 0 && member.IsAtRandomAccessPoint();
    (member.at_access_point_ ? held_at_access_points_ : held_) += held;
    Keep();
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
    Uncount(member);
    member.held_ = 0;
    std::erase(members_, &member);
  }

  size_t GetHeldBytes() const { return held_ + held_at_access_points_; }
  /// How often a member has given up.
  uint64_t GetGivenUpCount() const { return given_up_; }

 private:
  void Uncount(const Member& member) { (member.at_access_point_ ? held_at_access_points_ : held_) -= member.held_; }

  /// While the members of either bound hold more than it, the one of them that holds most gives up; of two that hold
  /// as much, the one that has waited longer.
  void Keep() {
    while (held_ > most_bytes_ && GiveUpLargest(false)) {
    }
    while (held_at_access_points_ > most_bytes_at_access_points_ && GiveUpLargest(true)) {
    }
  }

  bool GiveUpLargest(bool at_access_point) {
    Member* largest = nullptr;
    for (Member* const member : members_) {
      if (member->at_access_point_ != at_access_point) continue;
      if (!largest ||
          std::pair(largest->held_, largest->GetAwaitedBytes()) < std::pair(member->held_, member->GetAwaitedBytes())) {
        largest = member;
      }
    }
    if (!largest) return false;
    largest->GiveUp();
    return true;
  }

  const size_t most_bytes_;
  const size_t most_bytes_at_access_points_;
  std::vector<Member*> members_;
  size_t held_ = 0;
  size_t held_at_access_points_ = 0;
  uint64_t given_up_ = 0;
};

}  // namespace SPL
