// Fuzzes the VC-1 parser and probe.
#include "fuzz/spl/codec_family.h"
#include "spl/vc1/consumer.h"
#include "spl/vc1/stream.h"
#include "spl/vc1/stream_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace SPL_VC1;
  fuzz::Process<SPL_VES::VESParser, VC1ParserConsumer, VC1Stream>({data, size});
  VC1StreamDescriptor descriptor;
  fuzz::Probe(descriptor, {data, size});
  // The frame duration is asked for even if the probe found no sequence layer, so it must cope
  // with fields left unset.
  descriptor.sequence_layer.GetFrameDuration();
  return 0;
}
