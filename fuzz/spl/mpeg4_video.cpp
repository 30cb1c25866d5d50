// Fuzzes the MPEG-4 video parser and probe.
#include "fuzz/spl/codec_family.h"
#include "spl/mpeg4/video_consumer.h"
#include "spl/mpeg4/video_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace SPL_MPEG4;
  fuzz::Process<MPEG4Parser, MPEG4ParserConsumer, MPEG4Stream>({data, size});
  MPEG4StreamDescriptor descriptor;
  // Both probes share one descriptor, so the one with the flag true starts from whatever the one
  // before it left.
  for (bool flag : {false, true}) fuzz::Probe(descriptor, {data, size}, flag);
  return 0;
}
