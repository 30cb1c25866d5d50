/*
 * Ties the JPEG XS video descriptor to its tag, as a family of one row.
 */
#include "bitstream/mpeg2s/descriptors/jpeg_xs_descriptor.h"
#include "bitstream/registry/row.h"

namespace bitstream {

Rows JpegXsRows() {
  static constexpr Row kRows[] = {RowOf<JxsVideoDescriptor>()};
  return kRows;
}

}  // namespace bitstream
