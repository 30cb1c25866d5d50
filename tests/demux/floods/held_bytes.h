// Counts the bytes that this program holds through operator new, and its calls, so that a test can show what a road
// keeps and allocates.
#pragma once

#include <cstdint>

namespace test {

/// Bytes held through operator new, on every thread.
int64_t HeldBytes();
/// The most held since the last call.
int64_t TakePeakHeldBytes();
/// Calls of operator new so far, on the calling thread.
int64_t AllocationCount();
/// Bytes that operator new has handed out so far, on the calling thread, whether held still or not.
int64_t AllocatedBytes();

}  // namespace test
