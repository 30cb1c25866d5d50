// The ADTS reader.
#include "fuzz/bitstream/audio_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Aborts if reading whole and reading in chunks record different events.
  return fuzz::FuzzAudioReader(bitstream::FORMAT_AAC_ADTS, {data, size});
}
