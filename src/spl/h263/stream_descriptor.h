// Recognises H.263 in a probe buffer and describes it.
#pragma once

#include <cstdint>

#include "spl/frame/stream_descriptor.h"
#include "spl/h263/picture_header.h"

namespace SPL_H263 {

/// The data bytes are the first picture.
class H263StreamDescriptor : public SPL::StreamDescriptorOf<H263StreamDescriptor> {
 public:
  /// Looks for eleven pictures in a row with one source format.
  bool Detect(const uint8_t* data, uint32_t size);

  H263HdrPicture picture_header;  ///< Of the first picture.
};

}  // namespace SPL_H263
