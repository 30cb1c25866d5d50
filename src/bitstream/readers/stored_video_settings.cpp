/*
 * Links an id to its value by position: `kI32Ids` and `i32` run in parallel, for lookup as for
 * passing on.
 */
#include "bitstream/readers/stored_video_settings.h"

#include <algorithm>

namespace bitstream {

std::optional<uint32_t>* StoredVideoSettings::I32(uint32_t id) {
  const auto* known = std::ranges::find(kI32Ids, id);
  return known == kI32Ids.end() ? nullptr : &i32[static_cast<size_t>(known - kI32Ids.begin())];
}

void StoredVideoSettings::PassOn(Params& target) const {
  for (size_t i = 0; i < kI32Ids.size(); ++i) {
    if (i32[i]) target.SetParamI32(kI32Ids[i], *i32[i]);
  }
  // `SR_PARAM_PASSTHROUGH` has a slot per value type, and each is sent separately.
  if (i64) target.SetParamI64(SR_PARAM_PASSTHROUGH, *i64);
  if (pair) target.SetParamPair(SR_PARAM_PASSTHROUGH, pair->first, pair->second);
}

}  // namespace bitstream
