// Fuzzes the DTS parser and probe.
#include "fuzz/spl/codec_family.h"
#include "spl/dts/stream.h"
#include "spl/dts/stream_descriptor.h"

// One descriptor serves all four combinations of the two flags, so each later probe starts from
// whatever state the earlier ones left.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace SPL_DTS;
  fuzz::Process<DTSParser, DTSParserConsumer, DTSStream>({data, size});
  DTSStreamDescriptor descriptor;
  for (bool flag : {false, true}) {
    for (bool at_end : {false, true}) fuzz::Probe(descriptor, {data, size}, flag, at_end);
  }
  return 0;
}
