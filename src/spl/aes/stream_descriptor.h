// Recognises MPEG audio in a probe buffer and describes it.
#pragma once

#include <cstdint>

#include "spl/aes/header.h"
#include "spl/frame/stream_descriptor.h"

namespace SPL_AES {

class AESStreamDescriptor : public SPL::StreamDescriptorOf<AESStreamDescriptor> {
 public:
  /// Looks for nine frames of one format. With `strict` nothing may lie between them, unless the data begin with
  /// an ID3 tag. Without it, a gap that a lost packet leaves breaks a run of frames but not the count: the frame
  /// behind it is the first header that an adjoining frame of its format confirms. With `at_end` no more data will
  /// come, and one whole frame does, if all that follow it adjoin and agree with it: the last run of such frames,
  /// behind any damage.
  bool Detect(const uint8_t* data, uint32_t size, bool strict, bool at_end = false);

  AESHdr header;  ///< Of the first of those frames.
};

}  // namespace SPL_AES
