// Recognises MPEG-1/2 video in a probe buffer and describes it.
#pragma once

#include <cstdint>

#include "spl/frame/stream_descriptor.h"
#include "spl/ves/headers.h"

namespace SPL_VES {

/// The data bytes are the sequence header with its extension.
class VESStreamDetector : public SPL::StreamDescriptorOf<VESStreamDetector> {
 public:
  /// Looks for a sequence header that leads to a picture: an I or P picture, if `require_reference_picture`.
  bool Detect(const uint8_t* data, uint32_t size, bool require_reference_picture);

  VESSeqHdr sequence_header;     ///< With the extension applied.
  VESSeqExt sequence_extension;  ///< Valid for MPEG-2 only.
  VESPictureHdr picture_header;
  VESPictureCodingExt picture_coding_extension;  ///< Read only with `require_reference_picture`.
};

}  // namespace SPL_VES
