// Replaces the global operator new and delete of this program with counting ones over malloc and free. The aligned
// forms stay the library's, which pairs them with its own delete.
#include "spl/ts/allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace test {
namespace {

std::atomic<int64_t> allocations = 0;

void* Allocate(std::size_t size) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

int64_t AllocationCount() { return allocations.load(std::memory_order_relaxed); }

}  // namespace test

void* operator new(std::size_t size) {
  if (void* const block = test::Allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return test::Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return test::Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
