#include "filter/soak/process_usage.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>

#include <windows.h>
// Need <windows.h> before them.
#include <psapi.h>
#include <tlhelp32.h>

namespace test {
namespace {

/// Wine answers GetProcessHandleCount with 0. Nor is it asked for the handles of all processes: its server then walks
/// the handle table of every process, and has been seen to crash in that walk while other programs ran beside this one.
/// So each handle value is tried in turn. Wine gives out the lowest free one, so that a process's handles lie below a
/// run of free values: one of 128 is more than the soak ever holds at once, and each value tried is a request that
/// keeps the server from the other programs.
int64_t HandleCount() {
  if (DWORD handles = 0; GetProcessHandleCount(GetCurrentProcess(), &handles) && handles > 0) return handles;
  constexpr uintptr_t kStep = 4;  // handle values are multiples of 4
  constexpr uintptr_t kFreeRun = 128 * kStep;
  int64_t count = 0;
  for (uintptr_t value = kStep, last = 0; value <= last + kFreeRun; value += kStep) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
      ++count;
      last = value;
    }
  }
  return count;
}

int64_t ThreadCount() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  int64_t threads = 0;
  THREADENTRY32 thread{.dwSize = sizeof thread};
  for (BOOL more = Thread32First(snapshot, &thread); more; more = Thread32Next(snapshot, &thread)) {
    threads += thread.th32OwnerProcessID == GetCurrentProcessId();
  }
  CloseHandle(snapshot);
  return threads;
}

}  // namespace

ProcessUsage MeasureProcess() {
  ProcessUsage usage;
  usage.handles = HandleCount();
  usage.threads = ThreadCount();

  HANDLE heaps[256];
  const DWORD heap_count = std::min<DWORD>(GetProcessHeaps(std::size(heaps), heaps), std::size(heaps));
  for (const HANDLE heap : std::span(heaps, heap_count)) {
    if (!HeapLock(heap)) continue;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heap, &entry)) {
      if (entry.wFlags & PROCESS_HEAP_REGION) {
        usage.heap_committed += entry.Region.dwCommittedSize;
      } else if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
        usage.heap_bytes += entry.cbData;
        ++usage.heap_blocks;
      } else if (!(entry.wFlags & PROCESS_HEAP_UNCOMMITTED_RANGE)) {
        usage.heap_free += entry.cbData;
        ++usage.heap_free_blocks;
      }
    }
    HeapUnlock(heap);
  }

  PROCESS_MEMORY_COUNTERS_EX memory{.cb = sizeof memory};
  if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory)) {
    // Windows gives the commit charge twice, Wine only as the page file's share.
    usage.private_bytes = static_cast<int64_t>(memory.PrivateUsage ? memory.PrivateUsage : memory.PagefileUsage);
    usage.working_set = static_cast<int64_t>(memory.WorkingSetSize);
  }
  return usage;
}

}  // namespace test
