// The MPEG audio reader.
#include "fuzz/bitstream/audio_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::FuzzAudioReader(bitstream::FORMAT_MPEG1A, {data, size});
}
