// The same bytes as each of the AAC structures.
#include "bitstream/aac/adts.h"
#include "bitstream/aac/latm.h"
#include "bitstream/aac/raw_data_block.h"
#include "fuzz/bitstream/audio_header.h"

namespace {

using namespace bitstream;

/// A configuration may lose padding when it is written, but never its meaning.
void RewriteConfig(BitstreamContext context) {
  // The reader fills one record from the input and the other from the rewritten bytes; only fields
  // that carry meaning are compared, not the bytes themselves.
  audio_specific_config config, again;
  if (audio_specific_config_read(context, &config) != kOk) return;
  // Sizing needs an empty context, because the size it gathers becomes the length of the buffer
  // below.
  context = {};
  if (audio_specific_config_size(context, &config) != kOk) std::abort();
  std::vector<uint8_t> bytes(context.size);
  context = WriteContext(bytes);
  if (audio_specific_config_write(context, &config) != kOk || context.cursor != context.end) std::abort();
  context = ReadContext(bytes);
  if (audio_specific_config_read(context, &again) != kOk || again.sampling_rate != config.sampling_rate ||
      again.channel_count != config.channel_count || again.syncExtensionType != config.syncExtensionType) {
    std::abort();
  }
}

// The same mux serves every pass, so what one element leaves in it is still there when the next is
// read.
void ReadElements(BitstreamContext context) {
  latm_mux mux;
  std::vector<uint8_t> frame;
  uint16_t length = 0;
  while (audio_sync_stream_read(context, &length) == kOk &&
         latm_audio_mux_element_read(context, &mux, length != 0) == kOk) {
    adts_frame_write(frame, mux.config.stream.asc, mux.subframes[0].payload);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_qlog = nullptr;
  BitstreamContext context = ReadContext({data, size});
  RewriteConfig(context);
  ReadElements(context);

  // Both calls above took the context by value, so this read still starts at the first byte.
  adts_header header;
  if (!fuzz::ReadAndRewrite(context, &header, adts_header_read, adts_header_size, adts_header_write)) {
    context = ReadContext({data, size});
  }
  // The size picks the parameters: 100 bytes give object type 100 % 24 = 4 and frequency index 100
  // % 17 = 15.
  raw_data_block block{.audioObjectType = static_cast<uint32_t>(size % 24),
                       .samplingFrequencyIndex = static_cast<uint32_t>(size % 17)};
  raw_data_block_OP_READ(context, &block);
  return 0;
}
