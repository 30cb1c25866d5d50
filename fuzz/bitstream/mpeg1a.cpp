// The MPEG-1 audio header and the walk over the audio data.
#include "bitstream/mpeg1a/audio_data.h"
#include "fuzz/bitstream/audio_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bitstream;
  g_qlog = nullptr;
  BitstreamContext context = ReadContext({data, size});
  mpeg1a_header header;
  if (fuzz::ReadAndRewrite(context, &header, mpeg1a_header_read, mpeg1a_header_OP_SIZE, mpeg1a_header_OP_WRITE)) {
    mpeg1a_audio_data_read(context, &header);
  }
  return 0;
}
