// Drives an audio reader through its function table. What comes out must not depend on how the input is cut.
#pragma once

#include <cstdlib>
#include <string>

#include "bitstream/readers/audio_framer.h"
#include "logging/log.h"

namespace fuzz {

inline int32_t RecordAudioEvent(void* user, const bitstream::StreamReaderApi* api, bitstream::StreamReader* reader,
                                uint32_t event) {
  using namespace bitstream;
  std::string& record = *static_cast<std::string*>(user);
  uint64_t position = 0, address = 0, size = 0;
  api->GetParamI64(reader, SR_PARAM_POSITION, &position);
  record += std::to_string(event) + "@" + std::to_string(position);
  if (api->GetParamPair(reader, SR_PARAM_CODEC_CONFIG, &address, &size) == kOk) {
    record.append(FromParam<const char>(address), size);
  }
  const StreamReaderChunk* unit = nullptr;
  if ((api->GetData(reader, &unit) == kOk) != (event == SR_EVENT_HAVE_DATA)) std::abort();
  if (unit) record.append(reinterpret_cast<const char*>(unit->data), unit->size);
  return 0;
}

inline std::string ReadAudio(bitstream::MediaFormat format, std::span<const uint8_t> input, size_t chunk_size,
                             bool adts) {
  using namespace bitstream;
  std::string record;
  const StreamReaderApi* api = GetStreamReaderApi(format);
  StreamReader* reader = api->Create(RecordAudioEvent, &record, -1);
  api->SetParamI32(reader, SR_PARAM_AAC_OUTPUT_ADTS, adts);
  for (size_t offset = 0; offset < input.size(); offset += chunk_size) {
    const StreamReaderChunk chunk{&input[offset], std::min(chunk_size, input.size() - offset),
                                  static_cast<int64_t>(offset)};
    if (api->PutData(reader, &chunk) != kOk) std::abort();
  }
  api->PutData(reader, nullptr);
  api->Destroy(reader);
  return record;
}

/// The size of the input chooses the output mode and the chunks, so that any stream serves as a seed.
inline int FuzzAudioReader(bitstream::MediaFormat format, std::span<const uint8_t> input) {
  g_qlog = nullptr;
  const bool adts = input.size() % 2;
  if (ReadAudio(format, input, input.size(), adts) != ReadAudio(format, input, 1 + input.size() % 61, adts))
    std::abort();
  return 0;
}

}  // namespace fuzz
