#include "filter/soak/process_usage.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <vector>

#include <windows.h>
// Need <windows.h> before them.
#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

namespace test {
namespace {

/// Wine answers GetProcessHandleCount with 0, but lists the handles of all processes.
int64_t HandleCount() {
  if (DWORD handles = 0; GetProcessHandleCount(GetCurrentProcess(), &handles) && handles > 0) return handles;
  // SYSTEM_HANDLE_TABLE_ENTRY_INFO, behind a count that is padded to 8 bytes.
  struct Entry {
    ULONG process;
    BYTE type, flags;
    USHORT handle;
    void* object;
    ACCESS_MASK access;
  };
  constexpr auto kSystemHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(16);
  static std::vector<uint64_t> table(1 << 20);
  ULONG size = 0;
  const ULONG capacity = static_cast<ULONG>(table.size() * sizeof table[0]);
  if (NtQuerySystemInformation(kSystemHandleInformation, table.data(), capacity, &size) != 0) return -1;
  const auto* entries = reinterpret_cast<const Entry*>(table.data() + 1);
  const std::span listed(entries, *reinterpret_cast<const ULONG*>(table.data()));
  return std::ranges::count(listed, GetCurrentProcessId(), &Entry::process);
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
