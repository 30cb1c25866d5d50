// Counts the calls of operator new of this program, over malloc and free.
#include "spl/ts/allocations.h"

#include <cstdlib>

#include "support/replaced_new.h"

namespace test {
namespace {

// Of the calling thread, so that a thread of the program's own (its log's writer) does not count in a push.
thread_local int64_t allocations = 0;

}  // namespace

void* ReplacedAllocate(std::size_t size) noexcept {
  ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}

void ReplacedFree(void* block) noexcept { std::free(block); }

int64_t AllocationCount() { return allocations; }

}  // namespace test
