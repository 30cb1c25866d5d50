// A splice section that parses must come back unchanged when it is moved away and back again.
#include "fuzz/spl/transport.h"
#include "spl/ts/scte35.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SPL_TS::TSTableSCTE35 table;
  table.Parse({data, size});

  const std::vector<uint8_t> section = fuzz::Sealed({data, size});
  if (section[0] == 0) return 0;
  for (const bool rewrite_times : {false, true}) {
    constexpr uint64_t kOffset = 0x123456789;
    std::vector<uint8_t> moved = section;
    if (table.ProcessSCTE35Message(moved, kOffset, rewrite_times) &&
        !table.ProcessSCTE35Message(moved, -kOffset, rewrite_times)) {
      std::abort();
    }
    if (moved != section) std::abort();
  }
  return 0;
}
