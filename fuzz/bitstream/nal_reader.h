// Drives the AVC or HEVC reader through its function table with options that the input chooses. What comes out
// must not depend on how Annex B input is cut.
#pragma once

#include <cstdlib>
#include <string>

#include "bitstream/readers/nal_stream_reader.h"
#include "logging/log.h"

namespace fuzz {

// Takes reader options from the first two input bytes and runs the rest through the reader,
// building one string of everything the client saw. The run object is the callback's only state:
// it carries the options, the record and a count of events that decides the edits. Each pass
// starts with a fresh run and a fresh reader, so for Annex B input the whole and the cut pass must
// give equal strings.
struct NalReaderRun {
  std::string record;
  uint32_t options = 0;
  uint32_t events = 0;
  const bitstream::StreamReaderApi* api = nullptr;
};

// A parameter that the reader does not give adds nothing, so the record also shows which ones were
// there.
inline void RecordPair(NalReaderRun& run, bitstream::StreamReader* reader, uint32_t id) {
  uint64_t address = 0, size = 0;
  if (run.api->GetParamPair(reader, id, &address, &size) == bitstream::kOk && id != bitstream::SR_PARAM_HEADERS) {
    run.record.append(bitstream::FromParam<const char>(address), size);
  }
}

inline int32_t RecordNalEvent(void* user, const bitstream::StreamReaderApi* api, bitstream::StreamReader* reader,
                              uint32_t event) {
  using namespace bitstream;
  static const uint8_t kClientUnit[] = {0, 0, 1, 0x0C, 0xFF};
  auto& run = *static_cast<NalReaderRun*>(user);
  const uint32_t index = run.events++;
  run.record += std::to_string(event) + ",";
  // Walks the ids as plain numbers, from the width to the unit size; those that the reader refuses
  // are left out of the record.
  for (uint32_t id = SR_PARAM_VIDEO_WIDTH; id <= SR_PARAM_UNIT_SIZE; ++id) {
    uint32_t value = 0;
    if (api->GetParamI32(reader, id, &value) == kOk) run.record += std::to_string(value) + ",";
  }
  uint64_t time = 0;
  api->GetParamI64(reader, SR_PARAM_UNIT_TIME, &time);
  run.record += std::to_string(time) + ";";
  const StreamReaderChunk* unit = nullptr;
  if ((api->GetData(reader, &unit) == kOk) != (event == SR_EVENT_HAVE_DATA)) std::abort();
  if (unit) run.record.append(reinterpret_cast<const char*>(unit->data), unit->size);
  if (event == SR_EVENT_FORMAT_CHANGED) {
    for (uint32_t id : {SR_PARAM_CODEC_CONFIG, SR_PARAM_CODEC_CONFIG_OUTPUT, SR_PARAM_CSD, SR_PARAM_CSD_SPS}) {
      RecordPair(run, reader, id);
    }
  }
  // Bit 8 of the options turns edits on; events below 512 are only recorded.
  if (event < 512 || !(run.options & 0x100)) return 0;
  // Edits: each syntax event in turn is replaced, surrounded or dropped.
  api->SetParamPair(reader, SR_PARAM_CLIENT_UNIT, ToParam(kClientUnit), index % 3 ? sizeof kClientUnit : 0);
  // The index counts all events, not just the edited ones. The answers repeat every 7 events and
  // the empty client unit every 3, so they drift against each other: event 3 inserts an empty unit
  // before, event 10 the same with all five bytes.
  static const int32_t kAnswers[] = {
      0, SR_RESULT_REPLACE_UNIT, SR_RESULT_SKIP_PACKET, SR_RESULT_INSERT_BEFORE, SR_RESULT_INSERT_AFTER, 0, 7};
  return kAnswers[index % std::size(kAnswers)];
}

inline std::string ReadNal(bitstream::MediaFormat format, std::span<const uint8_t> input, size_t chunk_size,
                           uint32_t options) {
  using namespace bitstream;
  NalReaderRun run{.options = options, .api = GetStreamReaderApi(format)};
  StreamReader* reader = run.api->Create(RecordNalEvent, &run, -1);
  const auto set = [&](uint32_t id, uint32_t value) { run.api->SetParamI32(reader, id, value); };
  set(SR_PARAM_BITSTREAM_FIX, options & 0x1F);
  set(SR_PARAM_OUTPUT_LENGTH_PREFIXED, options >> 5 & 1);
  set(SR_PARAM_OUTPUT_LENGTH_SIZE, 1u << (options >> 6 & 3));
  set(SR_PARAM_CSD_MODE, options >> 9 & 3);
  set(SR_PARAM_PROGRESSIVE_OVERRIDE, options >> 11 & 3);
  set(SR_PARAM_INPUT_LENGTH_PREFIXED, options >> 13 & 1);
  set(SR_PARAM_INPUT_LENGTH_SIZE, 1u << (options >> 14 & 3));
  for (size_t offset = 0; offset < input.size(); offset += chunk_size) {
    // Only the first chunk has a time. The others pass -1, as Create does, so the recorded times
    // do not depend on the number of chunks.
    const StreamReaderChunk chunk{&input[offset], std::min(chunk_size, input.size() - offset), offset == 0 ? 0 : -1};
    run.api->PutData(reader, &chunk);
  }
  run.api->PutData(reader, nullptr);
  run.api->Destroy(reader);
  return run.record;
}

/// The first two bytes choose the options; Annex B input is read whole and in pieces.
inline int FuzzNalReader(bitstream::MediaFormat format, std::span<const uint8_t> input) {
  g_qlog = nullptr;
  if (input.size() < 2) return 0;
  // The first byte is the low one: 0x40 then 0x01 make 0x140, which asks for an output length size
  // of 1 << 1 = 2 bytes and turns edits on.
  const uint32_t options = input[0] | uint32_t{input[1]} << 8;
  input = input.subspan(2);
  const std::string whole = ReadNal(format, input, input.size(), options);
  if (options >> 13 & 1) return 0;  // Length-prefixed input comes in whole units.
  // For 100 bytes the pieces are 40, 40 and 20 long, as 100 % 61 is 39.
  if (whole != ReadNal(format, input, 1 + input.size() % 61, options)) std::abort();
  return 0;
}

}  // namespace fuzz
