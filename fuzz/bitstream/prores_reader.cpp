// The ProRes stream reader.
#include "fuzz/bitstream/video_readers.h"

// Gives the shared check the input and a piece size of 1 to 61 bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_qlog = nullptr;
  fuzz::ExpectTheSameForAnyChunks(bitstream::FORMAT_PRORES, {data, size}, 1 + size % 61);
  return 0;
}
