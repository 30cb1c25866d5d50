// An AVC decoder configuration record, read and written again.
#include "bitstream/avc/decoder_config.h"
#include "fuzz/bitstream/config_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bitstream;
  ExerciseConfigRecord({data, size}, "avcC", avc_decoder_config_read, decoder_config_OP_SIZE, decoder_config_OP_WRITE);
  return 0;
}
