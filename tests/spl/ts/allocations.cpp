// Counts the calls of operator new of this program, over malloc and free.
#include "spl/ts/allocations.h"

#include <atomic>
#include <cstdlib>

#include "support/replaced_new.h"

namespace test {
namespace {

std::atomic<int64_t> allocations = 0;

}  // namespace

void* ReplacedAllocate(std::size_t size) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}

void ReplacedFree(void* block) noexcept { std::free(block); }

int64_t AllocationCount() { return allocations.load(std::memory_order_relaxed); }

}  // namespace test
