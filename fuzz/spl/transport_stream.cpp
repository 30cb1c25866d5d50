// Any bytes as a transport stream: probed, detected on the first half and parsed with the created streams after it.
#include "fuzz/spl/transport.h"
#include "spl/ts/stream_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SPL_TS::TSStreamDescriptor().Detect(data, static_cast<uint32_t>(size));
  if (size == 0) return 0;

  fuzz::TransportInput input;
  input.stream().EnableAutoCreate();
  const size_t chunk_size = 47 + data[size - 1] * 8;
  bool created = false;
  for (size_t offset = 0; offset < size; offset += chunk_size) {
    input.Push({data + offset, std::min(chunk_size, size - offset)});
    if (created || offset < size / 2) continue;
    input.stream().IsDetectionComplete(false);
    input.stream().CreateDetectedStreams();
    created = true;
  }
  input.stream().EndInput();
  input.stream().Reset();
  input.stream().ReleaseBuffers();
  return 0;
}
