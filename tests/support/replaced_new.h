// The global operator new and delete, over two functions that the one source of a program which includes this
// defines; so a test program can count what it allocates. The aligned forms stay the library's, which pairs them
// with its own delete.
#pragma once

#include <cstddef>
#include <new>

namespace test {

/// Null when there is no memory.
void* ReplacedAllocate(std::size_t size) noexcept;
/// Of a block that ReplacedAllocate gave, or null.
void ReplacedFree(void* block) noexcept;

}  // namespace test

void* operator new(std::size_t size) {
  if (void* const block = test::ReplacedAllocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return test::ReplacedAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return test::ReplacedAllocate(size); }
void operator delete(void* block) noexcept { test::ReplacedFree(block); }
void operator delete[](void* block) noexcept { test::ReplacedFree(block); }
void operator delete(void* block, std::size_t) noexcept { test::ReplacedFree(block); }
void operator delete[](void* block, std::size_t) noexcept { test::ReplacedFree(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { test::ReplacedFree(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { test::ReplacedFree(block); }
