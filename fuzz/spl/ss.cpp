// The MPEG-1 system stream: its probes, its parser, detection and the parser streams.
#include "fuzz/spl/container.h"
#include "spl/frame/processor.h"
#include "spl/ss/stream_descriptor.h"
#include "spl/ss/system_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace SPL_SS;
  SSSystemStreamDescriptor().DetectPack(data, static_cast<uint32_t>(size));
  SSSystemStreamDescriptor().DetectPacket(data, static_cast<uint32_t>(size));
  SPL::ParserProcessor<SPL_PS::PSProgramStreamParser, SSParserConsumer, SSSystemStream> processor;
  fuzz::RunContainer(processor, data, size);
  return 0;
}
