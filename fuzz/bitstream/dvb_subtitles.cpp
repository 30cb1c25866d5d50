// DVB subtitles: each segment read, measured and written again; display sets through one decoder; the whole input
// through the reader in both modes, cut in two.
#include <cstdlib>
#include <vector>

#include "bitstream/dvb_subtitles/decoder.h"
#include "bitstream/readers/dvb_sub_reader.h"
#include "logging/log.h"

namespace {

using namespace bitstream;

// Takes the same input three ways: segment by segment through read, size and write, as up to four
// display sets through one decoder, and in two chunks through the stream reader. Only the segment
// walk checks what comes out, aborting if a write fails or ends elsewhere than the measure said.
// Each way starts again at the first byte, so none depends on where another stopped.
void Segments(std::span<const uint8_t> data) {
  BitstreamContext context = ReadContext(data);
  while (BytesLeft(context) >= kDvbSubSegmentHeaderSize) {
    dvb_sub_segment seg;
    const uint8_t* const before = context.cursor;
    // A read that fails without moving the cursor would repeat for ever, so it ends the walk too;
    // after other failures the segment is still measured.
    if (subtitling_segment_OP_READ(context, &seg) == kNotEnoughData || context.cursor == before) return;
    BitstreamContext counter;
    if (subtitling_segment_OP_SIZE(counter, &seg) != kOk) continue;
    std::vector<uint8_t> bytes(counter.size + (counter.bit_pos ? 1 : 0));
    BitstreamContext writer = WriteContext(bytes);
    // If the measure ends inside a byte, say size 5 with bit_pos 3, the buffer has 6 bytes and the
    // writer's cursor must rest on the sixth, one short of the end.
    if (subtitling_segment_OP_WRITE(writer, &seg) != kOk || writer.cursor != writer.end - (counter.bit_pos ? 1 : 0)) {
      std::abort();
    }
  }
}

void Reader(std::span<const uint8_t> data, MediaFormat format) {
  const StreamReaderApi* api = GetStreamReaderApi(FORMAT_DVB_SUB);
  StreamReader* reader = api->Create(nullptr, nullptr, INT64_MAX);
  api->SetParamI32(reader, SR_PARAM_OUTPUT_FORMAT, format);
  const size_t cut = data.size() / 3;
  const StreamReaderChunk head{data.data(), cut, 1};
  // Ten bytes are cut into 3 and 7; an even size gives the tail INT64_MAX, the value that Create
  // got, instead of a time.
  const StreamReaderChunk tail{data.data() + cut, data.size() - cut, data.size() % 2 ? 1 : INT64_MAX};
  api->PutData(reader, &head);
  api->PutData(reader, &tail);
  api->PutData(reader, nullptr);
  api->Destroy(reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_qlog = nullptr;
  const std::span<const uint8_t> input(data, size);
  Segments(input);

  const auto decoder = dvb_sub_decoder_create();
  decoder->rgb_output = size % 2;
  decoder->luma_inversion = size % 3 == 0;
  BitstreamContext context = ReadContext(input);
  for (int i = 0; i < 4 && BytesLeft(context) > 0; ++i) {
    dvb_sub_display_set set{
        .composition_page_id = 1, .ancillary_page_id = 2, .page_filter = static_cast<uint8_t>(i % 2)};
    if (dvb_sub_display_set_read(context, &set) != kOk) break;
    dvb_sub_decoder_process(decoder.get(), &set);
  }

  Reader(input, FORMAT_DVB_SUB);
  Reader(input, size % 2 ? FORMAT_RGBA : FORMAT_DVB_SUB_YUVA444);
  return 0;
}
