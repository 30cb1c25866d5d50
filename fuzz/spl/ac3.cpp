// Fuzzes the AC-3 parser and probe.
#include "fuzz/spl/codec_family.h"
#include "spl/ac3/stream.h"
#include "spl/ac3/stream_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace SPL_AC3;
  fuzz::Process<AC3Parser, AC3ParserConsumer, AC3Stream>({data, size});
  AC3StreamDescriptor descriptor;
  // The four probes share one descriptor, and at_end changes fastest, so both of its values follow
  // each other under the same flag.
  for (bool flag : {false, true}) {
    for (bool at_end : {false, true}) fuzz::Probe(descriptor, {data, size}, flag, at_end);
  }
  return 0;
}
