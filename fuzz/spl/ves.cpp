// Fuzzes the MPEG-1/2 video parser and probe.
#include "fuzz/spl/codec_family.h"
#include "spl/ves/consumer.h"
#include "spl/ves/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace SPL_VES;
  fuzz::Process<VESParser, VESParserConsumer, VESStream>({data, size});
  VESStreamDetector descriptor;
  // The second probe reuses the descriptor of the first, so leftovers from the false pass are
  // present in the true one.
  for (bool flag : {false, true}) fuzz::Probe(descriptor, {data, size}, flag);
  return 0;
}
