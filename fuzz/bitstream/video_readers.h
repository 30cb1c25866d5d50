// Drives a video reader through its function table and records what comes out.
#pragma once

#include <cstdlib>
#include <span>
#include <string>

#include "bitstream/readers/stream_reader_api.h"
#include "logging/log.h"

namespace fuzz {

/// Each event with the format and picture values that it comes with, and the unit of a delivery. `GetData` must
/// answer during a delivery and only then.
inline int32_t RecordVideoEvent(void* user, const bitstream::StreamReaderApi* api, bitstream::StreamReader* reader,
                                uint32_t event) {
  using namespace bitstream;
  std::string& record = *static_cast<std::string*>(user);
  record += std::to_string(event) + ":";
  for (uint32_t id = SR_PARAM_VIDEO_WIDTH; id <= SR_PARAM_UNIT_SIZE; ++id) {
    uint32_t value = 0;
    api->GetParamI32(reader, id, &value);
    record += std::to_string(value) + ",";
  }
  const StreamReaderChunk* unit = nullptr;
  if ((api->GetData(reader, &unit) == kOk) != (event == SR_EVENT_HAVE_DATA)) std::abort();
  if (unit) record.append(reinterpret_cast<const char*>(unit->data), unit->size);
  return 0;
}

/// What the reader makes of `input` in chunks of `chunk_size`, after `prepare` has set it up. No chunk has a time,
/// so that nothing depends on where the chunks end.
inline std::string ReadVideo(bitstream::MediaFormat format, std::span<const uint8_t> input, size_t chunk_size,
                             auto&& prepare) {
  using namespace bitstream;
  std::string record;
  const StreamReaderApi* api = GetStreamReaderApi(format);
  StreamReader* reader = api->Create(RecordVideoEvent, &record, -1);
  prepare(*api, reader);
  for (size_t offset = 0; offset < input.size(); offset += chunk_size) {
    const StreamReaderChunk chunk{&input[offset], std::min(chunk_size, input.size() - offset), -1};
    api->PutData(reader, &chunk);
  }
  api->PutData(reader, nullptr);
  api->Destroy(reader);
  return record;
}

/// A reader that cuts frames by what it has seen, not by how the input was cut, must give the same record for any
/// chunks.
inline void ExpectTheSameForAnyChunks(bitstream::MediaFormat format, std::span<const uint8_t> input,
                                      size_t chunk_size) {
  const auto nothing = [](const bitstream::StreamReaderApi&, bitstream::StreamReader*) {};
  if (ReadVideo(format, input, input.size() + 1, nothing) != ReadVideo(format, input, chunk_size, nothing)) {
    std::abort();
  }
}

}  // namespace fuzz
