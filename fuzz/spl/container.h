// The life of a program, system or PVA stream's parser, for their fuzz targets.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace fuzz {

/// Pushes the bytes through twice. The detectors are replaced midway, as a rule inside a packet; those of the second
/// time probe on arrival and, at the end of the input, settle on what they have.
template <class Processor>
void RunContainer(Processor& processor, const uint8_t* data, size_t size) {
  constexpr size_t kMostBytesKept = 512;
  const size_t chunk_size = 16 + size % 509;
  std::vector<uint8_t> kept;
  uint64_t position = 0;
  for (int round = 0; round < 2; ++round) {
    for (size_t offset = 0; offset < size; offset += chunk_size) {
      kept.insert(kept.end(), data + offset, data + std::min(size, offset + chunk_size));
      const std::vector<uint8_t> input = kept;  // exactly sized, so that a read past the end is seen
      processor.Process(position, input.data(), static_cast<int32_t>(input.size()), false, false);
      if (processor.GetOffset() > input.size()) std::abort();
      position += processor.GetOffset();
      kept.erase(kept.begin(), kept.begin() + processor.GetOffset());
      if (kept.size() > kMostBytesKept + chunk_size) std::abort();
      processor.GetStream().IsDetected(false);
    }
    processor.GetStream().CreateDetectedStreams();
  }
  processor.GetStream().EndInput();
}

}  // namespace fuzz
