// The MPEG-2 video reader through its function table, with a client that edits. However the input is cut, the
// events, the units and what the client can read during them are the same.
#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>

#include "bitstream/readers/mpeg2_video_reader.h"
#include "logging/log.h"

namespace {

using namespace bitstream;

// Runs the reader over the input twice, as one chunk and in small pieces, and aborts if the two
// records differ. During each event the callback appends what a client can query, then picks an
// answer from the event number and the first input byte alone. Both runs therefore make the same
// edits, and a difference can only come from the cut.
struct Client {
  uint8_t edits;  ///< Chosen by the input: which answers the client gives.
  std::string record;
};

constexpr uint8_t kUserData[] = {MPEG2_STARTCODE_USER_DATA, 0x56, 0x4C};

int32_t Answer(const StreamReaderApi* api, StreamReader* reader, uint32_t event, uint8_t edits) {
  // The remainder is taken before the mask, so the low two bits of the event meet the low two of
  // the edits: event 7 with edits 2 gives 3 & 2 = 2, and as 7 % 3 is 1 the client's unit is
  // inserted after.
  switch (event % 4 & edits) {
    case 1:
      return SR_RESULT_SKIP_PACKET;
    case 2:
      api->SetParamPair(reader, SR_PARAM_CLIENT_UNIT, ToParam(kUserData), sizeof kUserData);
      return event % 3 ? SR_RESULT_INSERT_AFTER : SR_RESULT_REPLACE_UNIT;
    case 3:
      return event == SR_EVENT_MPEG2V_GOP_HEADER ? -1 : SR_RESULT_INSERT_BEFORE;
    default:
      return 0;
  }
}

int32_t OnEvent(void* user, const StreamReaderApi* api, StreamReader* reader, uint32_t event) {
  Client& client = *static_cast<Client*>(user);
  uint64_t position = 0, address = 0, count = 0;
  uint32_t flags = 0;
  api->GetParamI64(reader, SR_PARAM_POSITION, &position);
  api->GetParamI32(reader, SR_PARAM_PICTURE_FLAGS, &flags);
  client.record += std::to_string(event) + "@" + std::to_string(position) + "/" + std::to_string(flags);
  if (api->GetParamPair(reader, SR_PARAM_MPEG2V_CHUNKS, &address, &count) == kOk) {
    for (const StartCodeChunk& chunk : std::span(FromParam<const StartCodeChunk>(address), count)) {
      client.record += std::to_string(chunk.code) + "," + std::to_string(chunk.size) + ";";
    }
  }
  if (api->GetParamPair(reader, SR_PARAM_CSD, &address, &count) == kOk) {
    client.record.append(FromParam<const char>(address), count);
  }
  const StreamReaderChunk* unit = nullptr;
  // A unit must be on offer during a have-data event and at no other time.
  if ((api->GetData(reader, &unit) == kOk) != (event == SR_EVENT_HAVE_DATA)) std::abort();
  if (unit) client.record.append(reinterpret_cast<const char*>(unit->data), unit->size);
  // Events numbered below the sequence header are recorded but get 0, so only the others are
  // edited.
  return event >= SR_EVENT_MPEG2V_SEQUENCE_HEADER ? Answer(api, reader, event, client.edits) : 0;
}

std::string Read(std::span<const uint8_t> input, size_t chunk_size) {
  Client client{input.empty() ? uint8_t{0} : input[0]};
  const StreamReaderApi* api = GetStreamReaderApi(FORMAT_MPEG2V);
  StreamReader* reader = api->Create(OnEvent, &client, -1);
  // The bits above the two for edits set up the reader: a first byte of 0x2C gives CSD mode 1,
  // progressive override 1 and, through bit 5, the input itself as codec configuration.
  api->SetParamI32(reader, SR_PARAM_CSD_MODE, client.edits >> 2 & 1);
  api->SetParamI32(reader, SR_PARAM_PROGRESSIVE_OVERRIDE, client.edits >> 3 & 3);
  if (client.edits & 0x20) api->SetParamPair(reader, SR_PARAM_CODEC_CONFIG, ToParam(input.data()), input.size());
  // Empty input comes with a chunk size of 0, but then the loop is not entered, so it cannot spin.
  for (size_t offset = 0; offset < input.size(); offset += chunk_size) {
    const StreamReaderChunk chunk{&input[offset], std::min(chunk_size, input.size() - offset),
                                  static_cast<int64_t>(offset)};
    if (api->PutData(reader, &chunk) != kOk) std::abort();
  }
  api->PutData(reader, nullptr);
  uint64_t address = 0, size = 0;
  api->GetParamPair(reader, SR_PARAM_CODEC_CONFIG, &address, &size);
  api->Destroy(reader);
  return client.record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_qlog = nullptr;
  // For 200 bytes the second run uses pieces of 18, as 200 % 61 is 17.
  if (Read({data, size}, size) != Read({data, size}, 1 + size % 61)) std::abort();
  return 0;
}
