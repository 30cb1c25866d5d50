// The history of the AVC buffer models as JSON.
#pragma once

#include <deque>
#include <string>

#include "bitstream/avc/leaky_bucket.h"

namespace bitstream {

/// {"avc":{"nal_hrd":[...],"vcl_hrd":[...]}} with an object for each schedule, leaving out what is empty; "null"
/// without any schedule.
std::string AvcHrdReport(const std::deque<AvcLeakyBucket>& nal_hrd, const std::deque<AvcLeakyBucket>& vcl_hrd);

}  // namespace bitstream
