#include "spl/h263/stream_descriptor.h"

#include "spl/frame/header_cursor.h"
#include "spl/h263/stream.h"

namespace SPL_H263 {
namespace {

constexpr int kConfirmingPictures = 10;

}  // namespace

bool H263StreamDescriptor::Detect(const uint8_t* data, uint32_t size) {
  SetProbeEndBeforeTail(data, size);
  picture_header.Reset();
  SPL::HeaderCursor<H263Parser> cursor(data, size);
  if (!cursor.Find(picture_header)) return false;
  const uint8_t* const start = cursor.GetHeader();
  SetProbeEnd(start);
  for (int count = 0; count < kConfirmingPictures; ++count) {
    if (!cursor.Next()) return false;
    if (count == 0) SetData(start, cursor.DistanceFrom(start));
    H263HdrPicture next;
    if (!cursor.Parse(next) || next.source_format != picture_header.source_format) return false;
  }
  return SetValid();
}

}  // namespace SPL_H263
