// What the fuzz targets demand of any bitstream object, wherever its values came from, and the ways they feed a
// parser.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "bitstream/common/parser.h"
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

/// Reads an object of type `T` on from `context`, whatever the result, and exercises it.
template <class T>
void ReadAndExercise(bitstream::BitstreamContext& context) {
  T object;
  object.Read(context);
  Exercise(object);
}

/// Puts the input through the parser in two units, cut `cut` bytes in: the first with time 0, the rest with none.
inline void PutInTwo(bitstream::Parser& parser, const bitstream::ParserSettings& time_base, const uint8_t* data,
                     size_t size, size_t cut) {
  const bitstream::ParserUnit head{.time = 0, .data = data, .size = cut};
  const bitstream::ParserUnit tail{.time = time_base.no_time, .data = data + cut, .size = size - cut};
  parser.PutData(&head, 0);
  parser.PutData(&tail, 0);
}

}  // namespace fuzz
