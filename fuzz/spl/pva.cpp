// The PVA stream: its probe, its parser, detection and the parser streams.
#include "fuzz/spl/container.h"
#include "spl/frame/processor.h"
#include "spl/pva/stream.h"
#include "spl/pva/stream_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace SPL_PVA;
  PVAStreamDescriptor().Detect(data, static_cast<uint32_t>(size));
  SPL::ParserProcessor<PVAParser, PVAParserConsumer, PVAStream> processor;
  fuzz::RunContainer(processor, data, size);
  return 0;
}
