// An HEVC decoder configuration record, read and written again.
#include "bitstream/hevc/decoder_config.h"
#include "fuzz/bitstream/config_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bitstream;
  ExerciseConfigRecord({data, size}, "hvcC", hevc_decoder_config_read, hevc_decoder_config_OP_SIZE,
                       hevc_decoder_config_OP_WRITE);
  return 0;
}
