// The HEVC reader.
#include "fuzz/bitstream/nal_reader.h"

// Hands the input to the shared NAL reader check as HEVC.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::FuzzNalReader(bitstream::FORMAT_HEVC, {data, size});
}
