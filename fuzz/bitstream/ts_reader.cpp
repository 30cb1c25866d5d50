// The transport-stream reader, with all that it can attach. However the input is cut, the events are the same.
#include <rapidjson/document.h>

#include "bitstream/mpeg2s/psi/psi_collection.h"
#include "bitstream/readers/stream_index.h"
#include "bitstream/readers/ts/ts_reader_api.h"
#include "fuzz/bitstream/exercise.h"
#include "platform/crc32.h"

namespace {

using namespace bitstream;

int32_t OnEvent(void* user, const StreamReaderApi* api, StreamReader* reader, uint32_t event) {
  static_cast<std::vector<uint32_t>*>(user)->push_back(event);
  const StreamReaderChunk* chunk = nullptr;
  if (api->GetData(reader, &chunk) == kOk && chunk->size > 0) platform::Crc32Mpeg2({chunk->data, chunk->size});
  uint64_t value = 0;
  for (const uint32_t id : {SR_PARAM_TS_PCR, SR_PARAM_TS_PCR_JITTER, SR_PARAM_TS_CLOCK})
    api->GetParamI64(reader, id, &value);
  return event == SR_EVENT_TS_PMT_STREAM ? SR_RESULT_ATTACH_STREAM : 0;
}

std::vector<uint32_t> Run(std::span<const uint8_t> input, size_t chunk_size) {
  std::vector<uint32_t> events;
  const StreamReaderApi* api = GetTsStreamReaderApi();
  StreamReader* reader = api->Create(OnEvent, &events, INT64_MAX);
  api->SetParamI32(reader, SR_PARAM_INDEX_ENABLE, 1);
  for (size_t offset = 0; offset < input.size(); offset += chunk_size) {
    const StreamReaderChunk chunk{&input[offset], std::min(chunk_size, input.size() - offset)};
    api->PutData(reader, &chunk);
  }
  api->PutData(reader, nullptr);
  uint64_t tables = 0, count = 0;
  api->GetParamPair(reader, SR_PARAM_TS_PSI, &tables, &count);
  to_string(FromParam<ProgramSpecificInformation>(tables), VisitMode::kJsonWrite);
  api->GetParamPair(reader, SR_PARAM_INDEX, &tables, &count);
  rapidjson::Document json;
  FromParam<const index::Index>(tables)->ToJson(json, json.GetAllocator());
  api->Destroy(reader);
  return events;
}

/// Sets the CRC of each section that fills the start of one packet, so that mutated tables are filed.
void RepairCrcs(std::span<uint8_t> input) {
  for (; input.size() >= 188; input = input.subspan(188)) {
    const std::span<uint8_t> section = input.subspan(5, 183);
    const size_t size = GetSectionSize(section);
    if (!(input[1] & 0x40) || input[4] != 0 || !(section[1] & 0x80) || size < 12 || size > section.size()) continue;
    const uint32_t crc = platform::Crc32Mpeg2(section.first(size - 4));
    for (size_t i = 0; i < 4; ++i) section[size - 1 - i] = static_cast<uint8_t>(crc >> 8 * i);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> input(data, data + size);
  RepairCrcs(input);
  if (Run(input, size) != Run(input, 1 + size % 1009)) std::abort();
  return 0;
}
