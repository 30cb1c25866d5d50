// Counts the allocations of this program, so that a test can show that a road allocates nothing.
#pragma once

#include <cstdint>

namespace test {

/// Calls of operator new so far, on the calling thread.
int64_t AllocationCount();

}  // namespace test
