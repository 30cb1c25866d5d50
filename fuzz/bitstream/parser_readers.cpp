// The readers that put a broadcast-data parser behind the function table, driven as a client drives them: the input
// in PES-sized pieces with times, every event's unit and parameters read, then a flush, a reset and the input again.
#include <cstdlib>
#include <span>

#include "bitstream/aes3/st302_parser.h"
#include "bitstream/dvb_teletext/teletext_parser.h"
#include "bitstream/jpegxs/jxes_parser.h"
#include "bitstream/readers/stream_reader_api.h"
#include "logging/log.h"

namespace {

using namespace bitstream;

constexpr MediaFormat kFormats[] = {FORMAT_JXES, FORMAT_ST302, FORMAT_DVB_TTX, FORMAT_ST2038};

/// Reads each byte that a pair points at, as a client that copies it would.
uint8_t Touch(uint64_t address, uint64_t size) {
  uint8_t sum = 0;
  for (const uint8_t byte : BytesFromParam(address, size)) sum ^= byte;
  return sum;
}

int32_t OnEvent(void* user, const StreamReaderApi* api, StreamReader* reader, uint32_t event) {
  auto& sum = *static_cast<uint8_t*>(user);
  const StreamReaderChunk* chunk = nullptr;
  if (api->GetData(reader, &chunk) == kOk && chunk) sum ^= Touch(ToParam(chunk->data), chunk->size);
  uint32_t i32 = 0;
  uint64_t i64 = 0, first = 0, second = 0;
  for (const uint32_t id : {SR_PARAM_FORMAT, SR_PARAM_PID, SR_PARAM_AES3_CS_CHANNEL})
    api->GetParamI32(reader, id, &i32);
  for (const uint32_t id : {SR_PARAM_POSITION, SR_PARAM_BITRATE, SR_PARAM_UNIT_TIME})
    api->GetParamI64(reader, id, &i64);
  // Pairs that hold objects are only fetched; those that hold bytes are read.
  for (const uint32_t id : {SR_PARAM_HEADERS, SR_PARAM_JXES_DESCRIPTOR, SR_PARAM_JXES_HEADER, SR_PARAM_AES3_CS_BLOCK}) {
    api->GetParamPair(reader, id, &first, &second);
  }
  if (api->GetParamPair(reader, SR_PARAM_CODEC_CONFIG, &first, &second) == kOk) sum ^= Touch(first, second);
  return event == SR_EVENT_HAVE_DATA && sum % 5 == 0 ? 1 : 0;  // Now and then a client refuses a unit.
}

/// Pieces of up to 1000 bytes whose sizes the input picks; every other one has a time.
void Feed(const StreamReaderApi* api, StreamReader* reader, std::span<const uint8_t> input) {
  for (size_t offset = 0, index = 0; offset < input.size(); ++index) {
    const size_t size = std::min<size_t>(input.size() - offset, 1 + (input[offset] * 4 + index) % 1000);
    const StreamReaderChunk chunk{&input[offset], size, index % 2 ? -1 : static_cast<int64_t>(offset) * 1000};
    api->PutData(reader, &chunk);
    offset += size;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_qlog = nullptr;
  const std::span<const uint8_t> input(data, size);
  const StreamReaderApi* api = GetStreamReaderApi(kFormats[size % std::size(kFormats)]);
  uint8_t sum = 0;
  StreamReader* reader = api->Create(OnEvent, &sum, -1);
  api->SetParamI32(reader, SR_PARAM_OUTPUT_FORMAT, size % 3 ? FORMAT_UTF8 : 0);
  Feed(api, reader, input);
  api->PutData(reader, nullptr);
  api->Reset(reader);
  Feed(api, reader, input.subspan(size / 3));
  api->Destroy(reader);
  return 0;
}
