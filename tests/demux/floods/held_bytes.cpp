// Counts what operator new holds in this program, in a prefix ahead of each block.
#include "demux/floods/held_bytes.h"

#include <atomic>
#include <cstdlib>

#include "support/replaced_new.h"

namespace test {
namespace {

// Keeps the blocks behind it aligned for any type.
constexpr size_t kPrefix = alignof(std::max_align_t);

std::atomic<int64_t> held = 0;
std::atomic<int64_t> peak = 0;
// Of the calling thread, so that a thread of the program's own (its log's writer) does not count in a push.
thread_local int64_t allocations = 0;
thread_local int64_t allocated = 0;

}  // namespace

void* ReplacedAllocate(std::size_t size) noexcept {
  auto* const block = static_cast<std::byte*>(std::malloc(kPrefix + size));
  if (!block) return nullptr;
  *reinterpret_cast<std::size_t*>(block) = size;
  ++allocations;
  const auto bytes = static_cast<int64_t>(size);
  allocated += bytes;
  const int64_t now = held.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  for (int64_t most = peak.load(std::memory_order_relaxed);
       now > most && !peak.compare_exchange_weak(most, now, std::memory_order_relaxed);) {
  }
  return block + kPrefix;
}

void ReplacedFree(void* block) noexcept {
  if (!block) return;
  auto* const start = static_cast<std::byte*>(block) - kPrefix;
  held.fetch_sub(static_cast<int64_t>(*reinterpret_cast<std::size_t*>(start)), std::memory_order_relaxed);
  std::free(start);
}

int64_t HeldBytes() { return held.load(std::memory_order_relaxed); }

int64_t AllocationCount() { return allocations; }

int64_t AllocatedBytes() { return allocated; }

int64_t TakePeakHeldBytes() { return peak.exchange(held.load(std::memory_order_relaxed), std::memory_order_relaxed); }

}  // namespace test
