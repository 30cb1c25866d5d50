// Elementary-stream detection for every requested type: with a pass after each chunk, or with the passes that the
// detector makes itself on the data's arrival, and with or without the end of the input.
#include <algorithm>
#include <vector>

#include "spl/detect/detect_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The choices come from the end, so that any elementary stream serves as a seed.
  const uint8_t choice = data[--size];
  constexpr auto kTypeCount = static_cast<uint8_t>(SPL::ESType::kUnknownPrivateStream1) + 1;
  SPL::DetectStreams detector({0, kFirstVideoStreamId, 0, 0, choice >= 0x80}, SPL::ESType(choice % kTypeCount));
  const bool on_arrival = size % 2 == 1;
  const bool ends = size % 3 != 0;
  if (on_arrival) detector.ProbeOnArrival();
  const size_t chunk_size = 16 + size % 509;
  for (size_t offset = 0; offset < size; offset += chunk_size) {
    const std::vector<uint8_t> chunk(data + offset, data + std::min(size, offset + chunk_size));
    detector.AddData(chunk.data(), static_cast<uint32_t>(chunk.size()), offset % 3 != 1, 0);
    if (!on_arrival) detector.Detect(false);
  }
  if (ends) detector.EndInput();
  detector.Detect(true);
  detector.ReleaseProbeData();
  return 0;
}
