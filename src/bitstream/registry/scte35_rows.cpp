/*
 * Ties the splice information section and its descriptors to their tags; CreateSpliceDescriptor
 * looks in kSplice alone, so these tags may equal those of other spaces.
 */
#include "bitstream/mpeg2s/scte35/segmentation_descriptor.h"
#include "bitstream/mpeg2s/scte35/splice_descriptors.h"
#include "bitstream/mpeg2s/scte35/splice_info_section.h"
#include "bitstream/registry/row.h"

namespace bitstream {

Rows Scte35Rows() {
  static constexpr Row kRows[] = {
      RowOf<SpliceInfoSection>(), RowOf<AvailDescriptor>(), RowOf<DtmfDescriptor>(),
      RowOf<TimeDescriptor>(),    RowOf<AudioDescriptor>(), RowOf<SegmentationDescriptor>(),
  };
  return kRows;
}

}  // namespace bitstream
