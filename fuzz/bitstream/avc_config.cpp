// An AVC decoder configuration record: whatever reads and sizes must fill exactly that size when written.
#include <cstdlib>
#include <string_view>

#include "bitstream/avc/decoder_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bitstream;
  g_qlog = nullptr;
  std::span input(data, size);
  // An MP4 file serves as a seed.
  const size_t box = std::string_view(reinterpret_cast<const char*>(data), size).find("avcC");
  if (box != std::string_view::npos) input = input.subspan(box + 4);

  avc_headers store;
  avc_decoder_config config;
  BitstreamContext context = ReadContext(input);
  avc_decoder_config_read(context, &config, &store);
  context = {};
  if (decoder_config_OP_SIZE(context, &config, &store) != kOk) return 0;
  std::vector<uint8_t> record(context.size);
  context = WriteContext(record);
  if (decoder_config_OP_WRITE(context, &config, &store) != kOk || context.cursor != context.end) std::abort();
  return 0;
}
