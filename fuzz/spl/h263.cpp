// Fuzzes the H.263 parser and probe.
#include "fuzz/spl/codec_family.h"
#include "spl/h263/stream.h"
#include "spl/h263/stream_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace SPL_H263;
  fuzz::Process<H263Parser, H263ParserConsumer, H263Stream>({data, size});
  H263StreamDescriptor descriptor;
  fuzz::Probe(descriptor, {data, size});
  // The getters run whatever the probe returned, so they must cope with a picture header that was
  // left unfilled or only partly filled.
  descriptor.picture_header.GetWidth();
  descriptor.picture_header.GetFrameDuration();
  return 0;
}
