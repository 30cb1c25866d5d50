// The transport-stream reader, with all that it can attach. However the input is cut, the events are the same.
#include <rapidjson/document.h>

#include <set>

#include "bitstream/mpeg2s/packets/pes_packet.h"
#include "bitstream/mpeg2s/psi/psi_collection.h"
#include "bitstream/mpeg2s/psi/section.h"
#include "bitstream/readers/stream_index.h"
#include "bitstream/readers/ts/ts_reader_api.h"
#include "fuzz/bitstream/exercise.h"
#include "platform/crc32.h"

namespace {

using namespace bitstream;

/// Asks for all that a client may, and reads the bytes that the answers point at; `print` prints the objects too.
void AskEverything(const StreamReaderApi* api, StreamReader* reader, bool print) {
  uint32_t i32 = 0;
  for (const uint32_t id : {SR_PARAM_FORMAT, SR_PARAM_TS_PES_PAYLOAD_LENGTH, SR_PARAM_TS_PACKET_SIZE,
                            SR_PARAM_TS_CURRENT_PID, SR_PARAM_TS_PID_FORMAT, SR_PARAM_TS_STREAM_TYPE}) {
    api->GetParamI32(reader, id, &i32);
  }
  uint64_t i64 = 0;
  for (const uint32_t id : {SR_PARAM_POSITION, SR_PARAM_TS_PACKET_INDEX, SR_PARAM_TS_PCR, SR_PARAM_TS_PCR_JITTER,
                            SR_PARAM_TS_PID_BITRATE, SR_PARAM_TS_PID_ES_BITRATE, SR_PARAM_TS_PID_CC_ERRORS,
                            SR_PARAM_TS_CC_ERRORS, SR_PARAM_TS_CLOCK, SR_PARAM_TS_PID_PACKETS}) {
    api->GetParamI64(reader, id, &i64);
  }
  uint64_t first = 0, second = 0;
  for (const uint32_t id : {SR_PARAM_TS_PACKET, SR_PARAM_TS_PAYLOAD}) {
    if (api->GetParamPair(reader, id, &first, &second) == kOk) platform::Crc32Mpeg2(BytesFromParam(first, second));
  }
  if (api->GetParamPair(reader, SR_PARAM_TS_PES_HEADER, &first, &second) == kOk && first && print) {
    to_string(FromParam<PesPacket>(first), VisitMode::kText);
  }
  if (api->GetParamPair(reader, SR_PARAM_TS_SECTION, &first, &second) == kOk && first && print) {
    to_string(FromParam<Section>(first), VisitMode::kText);
  }
  if (api->GetParamPair(reader, SR_PARAM_TS_PROGRAMS, &first, &second) == kOk && first) {
    for (const uint16_t program : *FromParam<const std::set<uint16_t>>(first)) i32 ^= program;
  }
}

int32_t OnEvent(void* user, const StreamReaderApi* api, StreamReader* reader, uint32_t event) {
  auto& events = *static_cast<std::vector<uint32_t>*>(user);
  events.push_back(event);
  const StreamReaderChunk* chunk = nullptr;
  if (api->GetData(reader, &chunk) == kOk && chunk->size > 0) platform::Crc32Mpeg2({chunk->data, chunk->size});
  // Printing is slow: one event in 16 is enough to find an object that has gone.
  AskEverything(api, reader, events.size() % 16 == 0);
  // The same of another PID, which the next selection beyond the PIDs gives back.
  if (events.size() % 3 == 0 && api->SetParamI32(reader, SR_PARAM_TS_CURRENT_PID, events.size() % 0x2000) == kOk) {
    AskEverything(api, reader, false);
    api->SetParamI32(reader, SR_PARAM_TS_CURRENT_PID, 0x2000);
  }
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
