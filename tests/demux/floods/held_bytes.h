// Counts the bytes that this program holds through operator new, so that a test can show what a road keeps.
#pragma once

#include <cstdint>

namespace test {

/// Bytes held through operator new, on every thread.
int64_t HeldBytes();
/// The most held since the last call.
int64_t TakePeakHeldBytes();

}  // namespace test
