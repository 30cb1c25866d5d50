// What the fuzz targets demand of any bitstream object, wherever its values came from.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "bitstream/common/render.h"

namespace fuzz {

/// Prints the object in every mode; if it measures, Write must fill exactly the measured bytes.
inline void Exercise(bitstream::IStream& object) {
  using namespace bitstream;
  to_string(&object, VisitMode::kText);
  to_string(&object, VisitMode::kHex);
  const std::string json = to_string(&object, VisitMode::kJsonWrite);

  BitstreamContext counter;
  if (object.Measure(counter) == kOk) {
    std::vector<uint8_t> bytes(counter.size);
    BitstreamContext writer = WriteContext(bytes);
    if (object.Write(writer) != kOk || writer.cursor != writer.end || writer.bit_pos != 0) std::abort();
  }
  if (!json.empty() && from_string(object, json.c_str()) == kBadJson) std::abort();
}

}  // namespace fuzz
