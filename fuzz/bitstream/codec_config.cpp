// Configurations of any codec: what is accepted is written in every form, and parsed once more by the same object.
#include <string_view>

#include "bitstream/registry/codec_config_factory.h"
#include "logging/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bitstream;
  g_qlog = nullptr;
  std::span input(data, size);
  // An MP4 file serves as a seed.
  for (const char* type : {"avcC", "hvcC"}) {
    const size_t box = std::string_view(reinterpret_cast<const char*>(data), size).find(type);
    if (box != std::string_view::npos) input = std::span(data, size).subspan(box + 4);
  }

  const BitstreamContext context = ReadContext(input);
  const auto config = CreateCodecConfig(&context);
  if (!config) return 0;
  for (MediaFormat format : {config->format_id, FORMAT_AVC, FORMAT_AVC_RAW, FORMAT_HEVC, FORMAT_HEVC_RAW}) {
    std::vector<uint8_t> bytes;
    if (config->Serialize(bytes, format) == kOk) config->Parse(ReadContext(bytes));
  }
  return 0;
}
