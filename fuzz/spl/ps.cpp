// The program stream: its probes, its parser, detection and the parser streams.
#include "fuzz/spl/container.h"
#include "spl/frame/processor.h"
#include "spl/ps/detect_pes.h"
#include "spl/ps/program_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace SPL_PS;
  DetectPES::DetectProgramStream(data, static_cast<uint32_t>(size));
  DetectPES::DetectPESStream(data, static_cast<uint32_t>(size));
  SPL::ParserProcessor<PSProgramStreamParser, PSProgramStreamParserConsumer, PSProgramStream> processor;
  fuzz::RunContainer(processor, data, size);
  PSProgramStream copy;
  processor.GetStream().CopyStreamsTo(&copy);
  return 0;
}
