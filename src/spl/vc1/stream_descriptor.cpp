#include "spl/vc1/stream_descriptor.h"

#include <exception>

#include "logging/parser_log.h"
#include "spl/frame/header_cursor.h"
#include "spl/ves/start_code.h"

namespace SPL_VC1 {

bool VC1StreamDescriptor::Detect(const uint8_t* data, uint32_t size) {
  PARSER_TRACE(L"VC1StreamDescriptor::Detect %d", size);
  SetProbeEndBeforeTail(data, size);
  sequence_layer.Reset();
  entry_point.Reset();
  picture_layer.Reset();
  try {
    return FindHeaders(data, size) && SetValid();
  } catch (const std::exception&) {
    PARSER_ERROR(L"VC1StreamDescriptor::Detect EXCEPTION");
    return false;
  }
}

bool VC1StreamDescriptor::FindHeaders(const uint8_t* data, uint32_t size) {
  SPL::HeaderCursor<SPL_VES::VESParser> cursor(data, size);
  if (!cursor.Find(sequence_layer)) return false;
  PARSER_TRACE(L"VC1StreamDescriptor::Detect m_VC1HdrSequenceLayer");
  const uint8_t* const start = cursor.GetHeader();
  SetProbeEnd(start);

  do {
    if (!cursor.Next()) return false;
    if (VC1HdrSequenceLayer second; cursor.Parse(second)) {
      SetProbeEnd(cursor.GetHeader());  // The first leads nowhere, and must not block the next attempt.
      return false;
    }
  } while (!cursor.Parse(entry_point, sequence_layer));
  PARSER_TRACE(L"VC1StreamDescriptor::Detect m_VC1HdrEntryPoint");
  if (!cursor.Next()) return false;
  SetData(start, cursor.DistanceFrom(start));

  if (!cursor.Parse(picture_layer, sequence_layer) && !cursor.Find(picture_layer, sequence_layer)) return false;
  PARSER_TRACE(L"VC1StreamDescriptor::Detect m_VC1HdrPictureLayer");
  return true;
}

}  // namespace SPL_VC1
