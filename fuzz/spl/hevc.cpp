// Probes and parses arbitrary bytes as HEVC.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "spl/frame/processor.h"
#include "spl/hevc/stream.h"
#include "spl/hevc/stream_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t length) {
  using namespace SPL_HEVC;
  const auto size = static_cast<int32_t>(length);
  HEVCDescriptor descriptor;
  descriptor.Detect(data, size);
  descriptor.sps.GetCroppedSize();
  descriptor.sps.HasTimingInfo();

  SPL::ParserProcessor<SPL_H264::H264Parser, HEVCParserConsumer, HEVCStream> processor;
  processor.GetConsumer().SetStreamDescriptor(descriptor);
  processor.Process(0, data, size, false, true);
  // The parser keeps clear of the buffer's end; the consumer must not rely on that.
  for (int32_t left = std::min(size, 32); left >= 0; --left) {
    processor.GetConsumer().OnSyntaxUnit(0, data + size - left, left);
  }
  return 0;
}
