/*
 * Counts successive payload headers of one format; a header that fails to parse clears the count
 * through Reset.
 */
#include "spl/aes3/stream_descriptor.h"

namespace SPL_AES3 {

bool AES3StreamDescriptor::Detect(const uint8_t* data, uint32_t size, bool /*unused*/) {
  AES3Hdr next;
  if (!next.Parse(data, size)) {
    Reset();
    return false;
  }
  // Also true while the stored header is not valid; the count then restarts and becomes 1 below.
  if (next.IsFormatChanged(header)) {
    header = next;
    headers_.value = 0;
  }
  ++headers_.value;
  return false;
}

void AES3StreamDescriptor::Reset() {
  headers_.value = 0;
  BaseStreamDescriptor::Reset();
}

}  // namespace SPL_AES3
