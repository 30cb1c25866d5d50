// Fuzzes the MPEG audio parser and probe.
#include "fuzz/spl/codec_family.h"
#include "spl/aes/stream.h"
#include "spl/aes/stream_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace SPL_AES;
  fuzz::Process<AESParser, AESParserConsumer, AESStream>({data, size});
  AESStreamDescriptor descriptor;
  // All four combinations go to the same descriptor, so a probe must also cope with the state of
  // the one before.
  for (bool flag : {false, true}) {
    for (bool at_end : {false, true}) fuzz::Probe(descriptor, {data, size}, flag, at_end);
  }
  return 0;
}
