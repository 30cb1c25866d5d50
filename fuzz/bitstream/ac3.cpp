// The AC-3 header.
#include "bitstream/ac3/headers.h"
#include "fuzz/bitstream/audio_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bitstream;
  g_qlog = nullptr;
  BitstreamContext context = ReadContext({data, size});
  ac3_header header;
  // The result is dropped because input that does not read is no failure; a wrong size or rewrite
  // aborts inside.
  fuzz::ReadAndRewrite(context, &header, ac3_header_read, ac3_header_size, ac3_header_write);
  return 0;
}
