// A help for the equalities that leave out some members under some conditions.
#pragma once

namespace bitstream {

/// Called with pointers to members, it tells whether the two objects agree in all of them.
template <class T>
struct SameMembers {
  const T& a;
  const T& b;

  bool operator()(auto... members) const { return ((a.*members == b.*members) && ...); }
};

template <class T>
SameMembers(const T&, const T&) -> SameMembers<T>;

}  // namespace bitstream
