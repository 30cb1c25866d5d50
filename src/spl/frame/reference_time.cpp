#include "spl/frame/reference_time.h"

#include <algorithm>

namespace SPL {

int64_t MulDiv64(int64_t a, int64_t b, int64_t c, int64_t d) {
  __extension__ using Wide = __int128;
  using Limits = std::numeric_limits<int64_t>;
  const Wide dividend = Wide{a} * b + d;
  if (c == 0) return dividend < 0 ? Limits::min() : Limits::max();
  return static_cast<int64_t>(std::clamp<Wide>(dividend / c, Limits::min(), Limits::max()));
}

}  // namespace SPL
